#pragma once

#include <QString>

namespace platform {

// The per-user storage folder: $TESMORA_STORAGE_DIR, else $XDG_DATA_HOME/Tesmora/Tesmora/
// (default ~/.local/share/Tesmora/Tesmora/). Created on first use. Always ends with "/".
QString storageDirectory();

// The per-user cache folder: $XDG_CACHE_HOME (default ~/.cache). Not created.
QString userCacheDirectory();

// The per-user configuration folder of the program: $XDG_CONFIG_HOME/Tesmora (default
// ~/.config/Tesmora). Not created.
QString configDirectory();

// Where the executable and its "assets" folder live (the folder of the running program).
QString installationDirectory();

// Settings: $XDG_CONFIG_HOME/Tesmora/settings.ini, [General] section, where every key
// can be overridden by the environment variable TESMORA_<KEY> (key upper-cased, with
// every character other than A-Z and 0-9 turned into "_"). Service addresses and
// secrets live here; tests point them at local stand-ins.
class Settings {
public:
    // The value of key, or fallback when neither the environment nor the file has it.
    static QString value(const QString& key, const QString& fallback = {});
    // The whole number key holds when it lies from least to most, else fallback: a value
    // that is no number or lies outside the range is traced and the fallback used, so no
    // reader multiplies or casts a number it did not bound. The one reader of numbers.
    static int intValue(const QString& key, int fallback, int least, int most);
    // Like value(), and the result is masked in every later trace.
    static QString secret(const QString& key, const QString& fallback = {});
    // Writes key into the settings file (atomically). The environment still wins on reads.
    static void setValue(const QString& key, const QString& value);
    // The environment variable that overrides key ("TESMORA_CA_BUNDLE" for "ca_bundle").
    static QString environmentName(const QString& key);
    static QString filePath();
    // Why the settings file is not read, as a sentence for the user ("The settings file …
    // cannot be read …"), or empty when it is read or absent. The file is only opened when
    // it is a regular file within a bound; otherwise every key reads as unset.
    static QString fileProblem();
};

} // namespace platform
