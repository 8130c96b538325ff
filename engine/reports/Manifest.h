// manifest.sha256: the SHA-256 of the election file, of every file it included or read
// ballots from, and of every report this run wrote, in the form `sha256sum -c` reads, so
// that anyone can check a published folder against it. The digests of the files read are of
// the bytes the load read; those of the reports of the bytes written.
#pragma once

#include <string>
#include <vector>

class Context;
struct CountResult;

// One line of the manifest: "<64 hex digits>  <name>\n", the name relative to the folder of
// the manifest where it lies inside it. A name holding a backslash, a line feed or a carriage
// return is written as sha256sum writes it: the line starts with a backslash and those
// characters are escaped (\\, \n, \r).
std::string manifestLine(const std::string& sha256, const std::string& name);

// The name of `path` (absolute) as the manifest in `folder` (absolute) gives it.
std::string manifestName(const std::string& path, const std::string& folder);

// Writes manifest.sha256 into the context's report folder: the files the result says the load
// read, then every report of the context's set in this run (ReportSet::runReports), each
// once. Reports that were not written whole are left out. Must be the last report written.
// False when the manifest could not be written completely.
bool writeManifest(const CountResult& result, Context& context);

// One entry read back from a manifest.
struct ManifestEntry {
    std::string sha256;
    std::string name;
};
// Parses a manifest's text; false (with the 1-based number of the bad line) when a line is
// not in the form manifestLine writes.
bool parseManifest(const std::string& text, std::vector<ManifestEntry>& entries, int& badLine);
