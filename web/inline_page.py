#!/usr/bin/env python3
"""Makes the one self-contained page: the template with the compiled module
(its WebAssembly already inlined) and the page's script put in its place.

    inline_page.py TEMPLATE MODULE_JS PAGE_JS OUT
"""
import sys


def main():
    template, module, script, out = sys.argv[1:5]
    page = open(template, encoding="utf-8").read()
    for marker, path in (("/*PALVORAN_MODULE*/", module), ("/*PALVORAN_PAGE*/", script)):
        code = open(path, encoding="utf-8").read()
        # Inside a script element this would end it early.
        if "</script" in code.lower():
            sys.exit("%s holds '</script': it cannot be inlined as it is" % path)
        if page.count(marker) != 1:
            sys.exit("%s: the template must hold %s once" % (template, marker))
        page = page.replace(marker, code)
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
