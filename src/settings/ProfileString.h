#pragma once
#include <QString>
#include <map>

namespace tavrel::settings {

// INI files read and written the way the desk's settings file has always been: one key at a
// time, the file opened and closed per call, every other line of the file left as it was.
// New files and values are written in the ANSI code page; a file in UTF-8 (with or without a byte
// order mark) or UTF-16 is read and written back in its own encoding.

// Longest value a read returns, in characters.
inline constexpr int kProfileValueMax = 2047;

// The key's value, trimmed of blanks and of one pair of enclosing quotes; the default when the
// section or key is missing; the empty text when the file does not exist.
QString readProfileString(const QString& file, const QString& section, const QString& key,
                          const QString& defaultValue);

// The whole file read once, for reading many keys: value() answers exactly as readProfileString
// does for the file as it was read (the first section of a name, the first key of a name in it).
// Start-up reads its keys from one of these: a file of megabytes is then read once, not per key.
class ProfileSnapshot {
  public:
    static ProfileSnapshot read(const QString& file);
    QString value(const QString& section, const QString& key, const QString& defaultValue) const;

  private:
    bool exists_ = false;
    std::map<QString, std::map<QString, QString>> sections_; // case-folded names
};

// Writes `key=value` into the section, creating the file or the section when needed.
// Throws AppError "Unable to write to <file>. <the system's reason>" when the file cannot be
// written; the old file is then kept as it was.
void writeProfileString(const QString& file, const QString& section, const QString& key,
                        const QString& value);

// The settings file's name for an executable's file name: on the desk "tavrel.exe" gives
// "tavrel.ini" (the text before the first "exe" loses its last character); a name without
// "exe", as on Linux, gives the name plus ".ini".
QString settingsFileNameFor(const QString& executableFileName);

// The program's settings file, set once at start.
void setSettingsFilePath(const QString& path);
QString settingsFilePath();

} // namespace tavrel::settings

// The program's routines over its own settings file: one key, or every key at once.
QString readstrini(const QString& section, const QString& key, const QString& defaultValue);
tavrel::settings::ProfileSnapshot readallini();
void writestrini(const QString& section, const QString& value, const QString& key);
