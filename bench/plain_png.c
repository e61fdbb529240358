/* The yardstick for `palvoran --render`: a plain C program that fills a
   500 x 505 24-bit bitmap white, sets about as many pixels as the default
   picture has non-white ones (straight lines of a sheared grid in a few
   colours), and writes it with libpng with the settings of the program's
   own writer: 8-bit RGB, not interlaced, zlib's default compression, no
   row filter.

   usage: plain_png FILE [PIXELS]   (PIXELS: how many to set, default 25945) */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kWidth = 500, kHeight = 505 };

static unsigned char* bitmap;
static long set;

static void Plot(int x, int y, const unsigned char rgb[3])
{
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
        return;
    unsigned char* p = bitmap + 3 * ((size_t)y * kWidth + (size_t)x);
    if (p[0] == 255 && p[1] == 255 && p[2] == 255)
        ++set;
    memcpy(p, rgb, 3);
}

/* The midpoint line, both ends included; stops once `limit` pixels are set. */
static void Line(int x0, int y0, int x1, int y1, const unsigned char rgb[3], long limit)
{
    const int dx = abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (set >= limit)
            return;
        Plot(x0, y0, rgb);
        if (x0 == x1 && y0 == y1)
            return;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

static int Write(const char* path)
{
    FILE* file = fopen(path, "wb");
    if (!file)
        return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png ? png_create_info_struct(png) : NULL;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return 1;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y)
        png_write_row(png, bitmap + (size_t)y * kWidth * 3);
    png_write_end(png, NULL);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: plain_png FILE [PIXELS]\n");
        return 2;
    }
    const long limit = argc == 3 ? atol(argv[2]) : 25945;
    bitmap = malloc((size_t)kWidth * kHeight * 3);
    if (!bitmap)
        return 1;
    memset(bitmap, 255, (size_t)kWidth * kHeight * 3);

    static const unsigned char mesh[3] = {200, 0, 0};
    static const unsigned char border[4][3] = {{255, 0, 0}, {0, 128, 0}, {96, 0, 64}, {160, 160, 0}};
    /* Four borders three pixels wide, then a sheared grid, finer and finer
       until enough pixels are set. */
    for (int k = 0; k < 4; ++k)
        for (int w = 0; w < 3; ++w)
            Line(40 + k * 110, 60 + w, 150 + k * 100, 470 + w, border[k], limit);
    for (int n = 51; set < limit && n <= 4096; n *= 2) {
        for (int i = 0; i < n && set < limit; ++i) {
            const int t = i * 400 / (n - 1);
            Line(50 + t, 80 + t / 3, 150 + t, 430 + t / 4, mesh, limit);
            Line(50 + t / 4, 80 + t, 450, 180 + t / 2, mesh, limit);
        }
    }
    if (set < limit)
        fprintf(stderr, "plain_png: only %ld of %ld pixels set\n", set, limit);
    const int status = Write(argv[1]);
    free(bitmap);
    return status;
}
