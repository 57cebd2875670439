#pragma once

#include <QString>
#include <QStringList>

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
    // The whole number key holds, from least to most: a number outside the range is taken
    // at its nearest bound, a value that is no whole number gives fallback, and either is
    // traced once (not at every reading). No reader multiplies or casts a number it did not
    // bound. The one reader of numbers.
    static int intValue(const QString& key, int fallback, int least, int most);
    // Like value(), and the result is masked in every later trace.
    static QString secret(const QString& key, const QString& fallback = {});
    // Writes key into the settings file (atomically). The environment still wins on reads.
    static void setValue(const QString& key, const QString& value);
    // The environment variable that overrides key ("TESMORA_CA_BUNDLE" for "ca_bundle").
    static QString environmentName(const QString& key);
    static QString filePath();
    // The keys as a sentence that asks to mend them names them: where each value comes from
    // now, for "set … to …" or "check …". A key read from the environment is its variable
    // ("the environment variable TESMORA_CA_BUNDLE"), any other the key in the settings file
    // with its full path ("ca_bundle in /home/ann/.config/Tesmora/settings.ini"); several
    // are joined with "and". Every sentence that names a setting goes through here.
    static QString mention(const QStringList& keys);
    static QString mention(const QString& key) { return mention(QStringList{key}); }
    // Why the settings file is not read, as a sentence for the user ("The settings file …
    // cannot be read …"), or empty when it is read or absent. The file is only opened when
    // it is a regular file within a bound; otherwise every key reads as unset.
    static QString fileProblem();
};

} // namespace platform
