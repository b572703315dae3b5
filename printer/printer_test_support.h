#pragma once
// What the printer's tests share: shell commands run with their output
// caught (Poppler's tools read the PDFs back), and a file's bytes.

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace printer_test {

struct Shell {
    int status = -1;
    std::string out;
};

// `/bin/sh -c command`, its standard output caught.
inline Shell shell(const std::string& command) {
    Shell r;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int rc = ::pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
    return r;
}

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A line with runs of blanks made one and no blanks at the ends (the PDF
// reader guesses blanks from the gaps between words).
inline std::string squeezed(const std::string& line) {
    std::string out;
    for (const char c : line) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The text lines of a PDF (`pdftotext -layout`), runs of blanks made one,
// blank lines left out.
inline std::vector<std::string> text_lines(const std::string& pdf) {
    std::vector<std::string> lines;
    for (const std::string& line : lines_of(shell("pdftotext -layout " + quote(pdf) + " -").out))
        if (const std::string s = squeezed(line); !s.empty() && s != "\f") lines.push_back(s);
    return lines;
}

// A value of `pdfinfo`'s output, e.g. "Pages".
inline std::string pdfinfo(const std::string& pdf, const std::string& key) {
    for (const std::string& line : lines_of(shell("pdfinfo " + quote(pdf) + " 2>/dev/null").out))
        if (line.rfind(key + ":", 0) == 0) {
            const std::string value = squeezed(line.substr(key.size() + 1));
            return value.empty() || value[0] != ' ' ? value : value.substr(1);
        }
    return {};
}

}  // namespace printer_test
