// The PDF print-job sinks, driven directly: a folder (created, written, a
// name taken already, one that cannot be written) and a command (taking
// the PDF, failing, hanging).
#include "printer/pdf_sinks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "printer/printer_test_support.h"

namespace printer {
namespace {

namespace fs = std::filesystem;
using printer_test::pdfinfo;
using printer_test::quote;
using printer_test::shell;

class Folder {
public:
    Folder() {
        std::string templ = (fs::temp_directory_path() / "karven-sink-XXXXXX").string();
        if (!::mkdtemp(templ.data())) std::abort();
        dir_ = templ;
    }
    ~Folder() {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::vector<std::string> files(const std::string& sub) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path(sub))) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string dir_;
};

std::string text_of(const std::string& pdf) {
    return printer_test::squeezed(shell("pdftotext " + quote(pdf) + " - | tr -d '\\n\\f'").out);
}

core::CivilTime noon() { return {1991, 12, 1, 10, 40, 5}; }

TEST(PdfFolderSink, WritesEachJobAsItsOwnFileInAFolderItCreates) {
    Folder tmp;
    const std::string folder = tmp.path("out/pdf");
    auto sink = make_pdf_folder_sink(folder, noon, Paper::A4);
    std::string reason;
    EXPECT_TRUE(sink->deliver("A\f", reason)) << reason;
    // Jobs that give no page fail (their bytes are kept elsewhere): settings
    // alone, and a job whose last word opens a command that would take
    // thousands of parameter bytes, the form feed among them.
    for (const std::string_view no_page : {std::string_view("\x1b\x45"), std::string_view("X\x1b(\f")}) {
        reason.clear();
        EXPECT_FALSE(sink->deliver(no_page, reason));
        EXPECT_EQ(reason, "the job printed no page");
    }
    EXPECT_TRUE(sink->deliver("B\f", reason)) << reason;
    // An earlier run in the same second took the next name: it is kept.
    std::FILE* f = std::fopen((folder + "/19911201-104005-3.pdf").c_str(), "wb");
    std::fputs("earlier", f);
    std::fclose(f);
    EXPECT_TRUE(sink->deliver("C", reason)) << "the last job, unended: " << reason;

    EXPECT_EQ(tmp.files("out/pdf"), (std::vector<std::string>{"19911201-104005-1.pdf", "19911201-104005-2.pdf",
                                                              "19911201-104005-3.pdf", "19911201-104005-4.pdf"}));
    EXPECT_EQ(text_of(folder + "/19911201-104005-1.pdf"), "A");
    EXPECT_EQ(text_of(folder + "/19911201-104005-2.pdf"), "B") << "nothing of the jobs before swallowed it";
    EXPECT_EQ(printer_test::slurp(folder + "/19911201-104005-3.pdf"), "earlier");
    EXPECT_EQ(text_of(folder + "/19911201-104005-4.pdf"), "C");
    EXPECT_EQ(pdfinfo(folder + "/19911201-104005-4.pdf", "Pages"), "1");
    // Each job starts from the printer's reset: ESC E of a job before is gone.
    EXPECT_EQ(shell("pdffonts " + quote(folder + "/19911201-104005-2.pdf")).out.find("DejaVuSansMono-Bold"),
              std::string::npos);
}

// Two runs printing to one folder in the same second (repeatable names from
// one --clock): every job is a file of its own, none written over or lost;
// a link planted where a temporary name used to be predictable is never
// followed.
TEST(PdfFolderSink, RunsSharingAFolderAndASecondLoseNothingAndFollowNoLink) {
    Folder tmp;
    const std::string folder = tmp.path("out");
    fs::create_directory(folder);
    std::FILE* f = std::fopen(tmp.path("victim").c_str(), "wb");
    std::fputs("victim", f);
    std::fclose(f);
    fs::create_symlink(tmp.path("victim"), folder + "/.19911201-104005.pdf.tmp");
    constexpr int kJobs = 15;
    auto run = [&](char who) {
        auto sink = make_pdf_folder_sink(folder, noon, Paper::A4);
        for (int i = 0; i < kJobs; ++i) {
            std::string reason;
            EXPECT_TRUE(sink->deliver(std::string(1, who) + std::to_string(i) + "\f", reason)) << reason;
        }
    };
    std::thread a(run, 'A'), b(run, 'B');
    a.join();
    b.join();
    EXPECT_EQ(printer_test::slurp(tmp.path("victim")), "victim");
    std::vector<std::string> texts;
    for (const std::string& name : tmp.files("out"))
        if (name.ends_with(".pdf")) texts.push_back(text_of(folder + "/" + name));
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> expected;
    for (const char who : {'A', 'B'})
        for (int i = 0; i < kJobs; ++i) expected.push_back(std::string(1, who) + std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(tmp.files("out").size(), expected.size() + 1) << "the planted link, and no temporary file left";
}

// A folder that is a link to nowhere: the reason says so.
TEST(PdfFolderSink, AFolderAtADanglingLinkSaysWhy) {
    Folder tmp;
    fs::create_symlink(tmp.path("gone"), tmp.path("pdf"));
    std::string reason;
    EXPECT_FALSE(make_pdf_folder_sink(tmp.path("pdf"), noon, Paper::A4)->deliver("A\f", reason));
    EXPECT_EQ(reason, "cannot create the folder " + tmp.path("pdf") + ": it is a symbolic link to " + tmp.path("gone") +
                          ", which does not exist");
}

TEST(PdfFolderSink, AFolderThatCannotBeWrittenFailsWithTheReason) {
    Folder tmp;
    std::string reason;
    // A file where the folder should be.
    std::FILE* f = std::fopen(tmp.path("file").c_str(), "wb");
    std::fclose(f);
    EXPECT_FALSE(make_pdf_folder_sink(tmp.path("file"), noon, Paper::A4)->deliver("A\f", reason));
    EXPECT_NE(reason.find(tmp.path("file")), std::string::npos) << reason;
    EXPECT_NE(reason.find("Not a directory"), std::string::npos) << reason;

    // A folder that cannot be made, for every user.
    reason.clear();
    EXPECT_FALSE(make_pdf_folder_sink("/proc/self/karven-pdf", noon, Paper::A4)->deliver("A\f", reason));
    EXPECT_NE(reason.find("cannot create the folder /proc/self/karven-pdf: "), std::string::npos) << reason;
}

TEST(PdfFolderSink, AReadOnlyFolderFailsWithTheReason) {
    Folder tmp;
    std::string reason;
    fs::create_directory(tmp.path("ro"));
    ::chmod(tmp.path("ro").c_str(), 0555);
    if (::access(tmp.path("ro").c_str(), W_OK) == 0) GTEST_SKIP() << "the superuser writes read-only folders";
    EXPECT_FALSE(make_pdf_folder_sink(tmp.path("ro"), noon, Paper::A4)->deliver("A\f", reason));
    EXPECT_NE(reason.find("Permission denied"), std::string::npos) << reason;
    EXPECT_TRUE(tmp.files("ro").empty());
}

TEST(PdfCommandSink, PipesEachJobToAFreshRunAndChecksItsEnd) {
    std::signal(SIGPIPE, SIG_IGN);  // as the program runs
    Folder tmp;
    std::string reason;
    auto cat = make_pdf_command_sink("cat > " + quote(tmp.path("page.pdf")), Paper::Letter);
    ASSERT_TRUE(cat->deliver("QSL\f", reason)) << reason;
    EXPECT_EQ(pdfinfo(tmp.path("page.pdf"), "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(text_of(tmp.path("page.pdf")), "QSL");
    ASSERT_TRUE(cat->deliver("Two\f", reason)) << reason;
    EXPECT_EQ(text_of(tmp.path("page.pdf")), "Two") << "a fresh run, the file written anew";

    struct Case {
        std::string command, reason;
    };
    for (const Case& c : {Case{"false", "the command exited with status 1"},
                          Case{"no-such-command-here 2>/dev/null", "exited with status 127"},
                          Case{"kill -9 $$", "was ended by signal 9"},
                          Case{"exec sleep 30", "did not end within 300 ms and was stopped"},
                          Case{"sleep 30 & wait", "did not end within 300 ms and was stopped"}}) {
        reason.clear();
        auto sink = make_pdf_command_sink(c.command, Paper::A4, std::chrono::milliseconds(300));
        EXPECT_FALSE(sink->deliver("A\f", reason)) << c.command;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.command << ": " << reason;
    }
}

}  // namespace
}  // namespace printer
