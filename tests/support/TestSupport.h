#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <ostream>

namespace testing_support {

// A fresh folder for this test process (removed at exit). The test main points
// TESMORA_STORAGE_DIR, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_DATA_HOME below it.
QString processTempDir();

// A new empty folder below processTempDir().
QString makeTempDir(const QString& name = QStringLiteral("t"));

// Spins the Qt event loop (and the posted-callback queue) until pred holds or
// timeoutMs passes. Returns pred's last value.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// The path of a file in tests/data.
QString testData(const QString& relative);

// The folder under the build tree where tests leave pictures for people to look at.
QString artefactDir();

// Block YAML read back by an independent parser (PyYAML), as JSON; null when Python does
// not start.
platform::JsonValue parsedByPyYaml(const QString& yaml);

} // namespace testing_support

// Readable failures: GoogleTest prints a QString as its text rather than its UTF-16 code
// units. Global, beside QString, so that argument-dependent lookup finds it.
void PrintTo(const QString& s, std::ostream* os);
