#pragma once
// Headless Chromium for the tests that judge Kelvane's pages in a real
// browser. Those tests skip when it is not installed.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvane::testing {

// The installed browser's program; empty when there is none.
inline QString chromium() {
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) return found;
    }
    return {};
}

// Loads `target` (a URL) headless with `arguments` and a profile of its own,
// with nothing started in the background; its standard output.
inline QByteArray run_chromium(const QString& target, QStringList arguments) {
    QTemporaryDir profile;
    arguments << "--headless" << "--no-sandbox" << "--disable-gpu" << "--disable-quic" << "--no-first-run"
              << "--disable-sync" << "--disable-background-networking" << "--disable-component-update"
              << "--user-data-dir=" + profile.path() << target;
    QProcess browser;
    browser.start(chromium(), arguments);
    if (!browser.waitForFinished(120'000)) {
        browser.kill();
        browser.waitForFinished();
        ADD_FAILURE() << "Chromium did not finish";
    }
    return browser.readAllStandardOutput();
}

}  // namespace kelvane::testing
