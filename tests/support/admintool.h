#pragma once

// Runs quillomar-admin as a user would, and keeps what it said and its exit status.

// Qt
#include <QByteArray>
#include <QString>
#include <QStringList>
// std
#include <string>

namespace testdata {

struct AdminRun {
    int status = -1; // -1: did not end within a minute, or crashed
    std::string out;
    std::string err;
};

// input: what it reads on its standard input, which then ends.
AdminRun runAdmin(const QString &program, const QStringList &arguments, const QByteArray &input = {});

} // namespace testdata
