#pragma once
// The local cache of maps opened by an "http:" address: one folder, one file
// per address named after the address's last segment.

#include <QString>

// The cache folder, ending in "/": the user's data folder + "Urbano/Data/",
// created with its parents; the program folder when the user has no data
// folder. Empty when the folder cannot be made.
QString MapCacheFolder();

// The cache file name of an address: the last segment of the lower-cased
// address after its last "/" or "\", kept raw (never percent-decoded, a query
// stays in it). Empty when that segment is empty, "." or "..", or holds a
// control character, so the name can never leave the cache folder.
QString MapCacheFileName(const QString& address);

// Whether the address, lower-cased by the 1251 tables, begins with "http:".
bool IsHttpAddress(const QString& name);
// The address lower-cased by the 1251 tables (a character outside the code
// page becomes '?').
QString LowerCaseAddress(const QString& name);
