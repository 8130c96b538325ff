// manifest.sha256: the digests of the files read and the reports written, sha256sum's form.
#include "reports/Manifest.h"

#include <filesystem>
#include <sstream>

#include "foundation/Context.h"
#include "foundation/ReportFile.h"
#include "tally/CountResult.h"

// Builds, writes and reads back a list of SHA-256 digests. When writing, writeManifest gathers
// paths and digests, manifestName shortens each path against the report folder, and manifestLine
// turns the pair into one line. parseManifest undoes that line form, so a change to the escaping
// in one must be matched in the other. The digests come ready-made from the count result and the
// report set.
std::string manifestLine(const std::string& sha256, const std::string& name) {
    if (name.find_first_of("\\\n\r") == std::string::npos) return sha256 + "  " + name + "\n";
    std::string escaped;
    for (char c : name) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return "\\" + sha256 + "  " + escaped + "\n";
}

std::string manifestName(const std::string& path, const std::string& folder) {
    const std::filesystem::path relative =
        std::filesystem::path(path).lexically_normal().lexically_relative(
            std::filesystem::path(folder).lexically_normal());
    // lexically_relative gives an empty path when it finds no relative form, and the full path is
    // then kept. A file outside the folder gets dots: /a/in/x seen from /a/out becomes ../in/x.
    return relative.empty() ? path : relative.string();
}

bool writeManifest(const CountResult& result, Context& context) {
    const std::string self = context.reportPath("manifest.sha256");
    const std::string folder = context.reportFolder().string();
    std::vector<std::string> named;
    std::string text;
    auto add = [&](const std::string& full, const std::string& sha256) {
        for (const std::string& n : named)
            if (n == full) return;
        named.push_back(full);
        text += manifestLine(sha256, manifestName(full, folder));
    };
    for (const FileRead& file : result.filesRead)
        if (!file.sha256.empty()) add(file.full, file.sha256);
    for (const std::string& report : context.reports().runReports()) {
        std::string sha256;
        // The manifest cannot hold its own digest, since adding it would change the bytes
        // digested.
        if (report == self || !context.reports().digest(report, sha256)) continue;
        add(report, sha256);
    }
    ReportFile out(self.c_str());
    out.setReportSet(&context.reports());
    (void)out.open("wt");
    out.writeText(text);
    out.close();
    return !out.failed();
}

bool parseManifest(const std::string& text, std::vector<ManifestEntry>& entries, int& badLine) {
    std::istringstream in(text);
    std::string line;
    badLine = 0;
    while (std::getline(in, line)) {
        ++badLine;
        const bool escaped = !line.empty() && line[0] == '\\';
        if (escaped) line.erase(0, 1);
        // The shortest line is 64 digits, two blanks and one name character, so 67. A search
        // result below 64 is a bad digit; a good line stops it at the first blank, index 64.
        if (line.size() < 67 || line.compare(64, 2, "  ") != 0 ||
            line.find_first_not_of("0123456789abcdef") < 64)
            return false;
        ManifestEntry entry{line.substr(0, 64), ""};
        const std::string name = line.substr(66);
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (!escaped || name[i] != '\\') {
                entry.name += name[i];
                continue;
            }
            if (++i == name.size()) return false;
            if (name[i] == '\\')
                entry.name += '\\';
            else if (name[i] == 'n')
                entry.name += '\n';
            else if (name[i] == 'r')
                entry.name += '\r';
            else
                return false;
        }
        // Entries are appended as lines pass, so those before a bad line stay in the caller's
        // vector.
        entries.push_back(std::move(entry));
    }
    badLine = 0;
    return true;
}
