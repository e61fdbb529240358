#pragma once
// The built program run as a command, for the tests of what it writes.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <string>

namespace {

struct Outcome {
    int status; // the exit status, or -1 when the program did not end normally
    std::string err;
};

Outcome Palvoran(const QStringList& args, int timeoutMs = 120000)
{
    QProcess p;
    p.start(PALVORAN_BINARY, args);
    EXPECT_TRUE(p.waitForFinished(timeoutMs));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardError().toStdString()};
}

} // namespace
