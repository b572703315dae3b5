// A large ADIF file is imported in parts, on helper threads: what it gives
// (the log, every message, the counts) must be what the same bytes give
// read as a stream, record after record. The file holds every kind of
// record the import meets, and its parts' edges fall where a part can be
// misread: inside a value that holds "<EOR>", inside a tag, right after an
// <EOR>, in a run of junk, inside a record that spans parts.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "adif/adif_test_support.h"
#include "adif/import.h"
#include "log/log_test_support.h"
#include "tests/support/launcher.h"

namespace {

using karven_test::Sandbox;

std::string field(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
}

// The records, written one after another; `edges` are the file offsets
// where the import's parts begin (kImportPartBytes apart from the end of
// the first record), each of which the file makes hard in its own way.
class TrickyFile {
public:
    TrickyFile() {
        text_ = "made for a test\n" + field("ADIF_VER", "3.1.7") + field("PROGRAMID", "other") +
                field("USERDEF1", "MYFIELD,S") + "<EOH>\n";
        add(plain(0));
        from_ = text_.size() - 1;  // the first record is read on its own, to its <EOR>
    }
    const std::string& text() const { return text_; }

    void fill(std::size_t bytes) {
        std::mt19937 rng(1991);
        std::size_t edge = from_ + adif::kImportPartBytes;
        int hard = 0;
        for (int n = 1; text_.size() < bytes; ++n) {
            if (text_.size() + 1200 > edge) {  // an edge ahead: make it a hard one (unless a long one passed it)
                if (text_.size() < edge) make_hard(hard++ % 6, edge, n);
                edge += adif::kImportPartBytes;
                continue;
            }
            add(kind(static_cast<int>(rng() % 15), n, rng));
        }
        // The last part: the <EOR> of its first record begins before it,
        // so it holds none of its own; the last record never ends.
        while (edge < text_.size() + 1200) edge += adif::kImportPartBytes;
        const std::string head = plain(9999);
        long fill = 0;
        std::string record;
        for (int tries = 0; tries < 4; ++tries) {
            record = head + field("COMMENT", std::string(static_cast<std::size_t>(fill), 'e'));
            fill += static_cast<long>(edge - 2) - static_cast<long>(text_.size() + record.size());
            if (fill < 0) fill = 0;
        }
        text_ += record + "<EOR>\n" + field("CALL", "K1END") + field("QSO_DATE", "20240101");
    }

private:
    static std::string plain(int n) {
        return field("CALL", "IK" + std::to_string(n % 10) + "AB" + std::to_string(n)) +
               field("QSO_DATE", "199" + std::to_string(n % 10) + "0512") +
               field("TIME_ON", std::to_string(1000 + n % 1300 / 60 * 100 + n % 60).substr(0, 4)) +
               field("FREQ", std::to_string(1 + n % 29) + ".0" + std::to_string(n % 10)) + field("MODE", "SSB") +
               field("RST_SENT", "59") + field("QTH", "Roma") + field("COMMENT", "n" + std::to_string(n));
    }
    std::string kind(int k, int n, std::mt19937& rng) {
        switch (k) {
            case 0: return plain(static_cast<int>(rng() % 5000));  // some are duplicates of others
            case 1: return plain(n) + field("MY_THING", "x");      // a field no ADIF field
            case 2: return plain(n) + field("MYFIELD", "header's");
            case 3: return field("NAME", "Mario") + field("QSO_DATE", "19910512") + field("MODE", "CW");
            case 4: return field("CALL", "W1AW") + field("QSO_DATE", "19913012") + field("MODE", "CW");  // no date
            case 5: return plain(n) + field("COMMENT", "again");
            case 6: return plain(n) + "<QTH:5>Città ";  // a length in characters
            case 7:                                     // cut, and lossy
                return field("CALL", "EA" + std::to_string(n)) + field("QSO_DATE", "19990101") +
                       field("TIME_ON", "1200") + field("FREQ", "7.1") + field("MODE", "CW") +
                       field("QTH", std::string(60, 'q') + "\xe2\x96\x91");
            case 8:
                return field("CALL", "DL" + std::to_string(n)) + field("QSO_DATE", "20000229") +
                       field("TIME_ON", "2359") + field("BAND", "40m") + field("MODE", "FT8");
            case 9:
                return field("CALL", "F" + std::to_string(n)) + field("QSO_DATE", "20000101") +
                       field("TIME_ON", "0000") + field("FREQ", "14074") + field("MODE", "FT8");
            case 10: return plain(n) + "< stray " + field("NOTES", "x");
            case 11: return field("CALL", "G" + std::to_string(n)) + "<QSO_DATE>19910512 ";  // a tag without length
            case 12: return plain(n) + field("COMMENT", "quoting <EOR> and <eor> in a note");
            case 13:  // confirmations: of a QSO of its own, of one held under another time, of none
                switch (rng() % 3) {
                    case 0: return plain(n) + field("QSL_RCVD", "Y") + field("QSLRDATE", "19930601");
                    case 1:
                        return field("CALL", "IK3AB3") + field("QSO_DATE", "19930520") + field("TIME_ON", "1010") +
                               field("FREQ", "4.03") + field("MODE", "SSB") + field("LOTW_QSL_RCVD", "Y");
                    default: return field("NAME", "nobody") + field("QSL_SENT", "Y");
                }
            default: return plain(n);
        }
    }
    void add(const std::string& fields) { text_ += fields + "<EOR>\n"; }
    // A record around the part edge at `edge`.
    void make_hard(int how, std::size_t edge, int n) {
        const std::size_t to_edge = edge - text_.size();
        switch (how) {
            case 0: {  // a value full of <EOR> across the edge
                std::string v;
                while (v.size() < to_edge + 300) v += "<EOR><eor>x";
                add(plain(n) + field("COMMENT", v));
                break;
            }
            case 1: {  // the edge inside a tag
                std::string pad(to_edge > 200 ? to_edge - 200 : 0, ' ');
                add(plain(n) + pad + field("APP_X_LONG", "y"));
                break;
            }
            case 2: {  // an <EOR> ending right at the edge
                const std::string head = plain(n);
                std::string record;
                long fill = 0;
                for (int tries = 0; tries < 4; ++tries) {
                    record = head + field("COMMENT", std::string(static_cast<std::size_t>(fill), 'c')) + "<EOR>";
                    fill += static_cast<long>(edge) - static_cast<long>(text_.size() + record.size());
                    if (fill < 0) fill = 0;
                }
                text_ += record + "\n";
                break;
            }
            case 3: {  // a run of blanks over the edge, then a record
                text_ += std::string(to_edge + 500, ' ');
                add(plain(n));
                break;
            }
            case 4: {  // a record whose value spans more than a whole part
                add(plain(n) + field("COMMENT", std::string(to_edge + adif::kImportPartBytes + 100, 'z')));
                break;
            }
            default: {  // an <EOR> in the value right after the edge
                add(plain(n) + field("COMMENT", std::string(to_edge, 'v') + "<EOR>tail"));
                break;
            }
        }
    }
    std::string text_;
    std::size_t from_ = 0;
};

// The import of `file` into the log `log` of the folder, from the file
// itself or (fifo) fed to it through a FIFO as a stream; its messages.
adif_test::Result import_it(const Sandbox& sb, const std::string& file, const std::string& log, bool fifo,
                            bool dry_run) {
    std::vector<std::string> args = {"adif-import", fifo ? file + ".fifo" : file, "--log", log};
    if (dry_run) args.push_back("--dry-run");
    if (!fifo) return adif_test::karven(sb, args);
    const std::string path = sb.path(file + ".fifo");
    ::unlink(path.c_str());
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
    karven_test::Karven k(sb.dir(), args);
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 2000; ++tries) {
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, 0);
        struct sigaction ignore {
        }, old{};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &old);
        const std::string bytes = sb.read_file(file);
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        ::sigaction(SIGPIPE, &old, nullptr);
    }
    adif_test::Result r;
    r.status = k.wait().shell_status();
    r.out = sb.read_file(".stdout");
    r.err = sb.read_file(".stderr");
    return r;
}

TEST(AdifImportParts, ALargeFileInPartsGivesWhatItGivesReadAsAStream) {
    Sandbox sb;
    TrickyFile file;
    file.fill(3u << 20);
    sb.write_file("big.adi", file.text());
    // QSOs the log holds already, some of which the file gives again.
    const std::string held = log_test::record_line("IK3AB3 20/05/93 10:03 4.030000 SSB 59 Roma n3") +
                             log_test::record_line("IK0AB10 25/05/90 10:10 11.000000 SSB 59 Roma n10");
    for (const bool dry_run : {false, true}) {
        sb.write_file("in_parts", held);
        sb.write_file("as_stream", held);
        ::unlink(sb.path("in_parts.qsl1").c_str());
        ::unlink(sb.path("as_stream.qsl1").c_str());
        const adif_test::Result parts = import_it(sb, "big.adi", "in_parts", false, dry_run);
        const adif_test::Result stream = import_it(sb, "big.adi", "as_stream", true, dry_run);
        ASSERT_EQ(parts.status, stream.status) << parts.err;
        EXPECT_GT(parts.err.size(), 10000u);  // every kind said
        for (const char* said : {"is not a date", "counts characters", "no CALL", "opens no field", "has no length",
                                 "cut to", "ends before the record's <EOR>"})
            EXPECT_NE(parts.err.find(said), std::string::npos) << said;
        // The same words, the log's name aside.
        std::string out = parts.out, err = parts.err;
        for (std::string* s : {&out, &err})
            for (std::size_t at; (at = s->find("in_parts")) != std::string::npos;) s->replace(at, 8, "as_stream");
        EXPECT_EQ(out, stream.out) << (dry_run ? "dry run" : "import");
        EXPECT_EQ(err, stream.err) << (dry_run ? "dry run" : "import");
        EXPECT_EQ(sb.read_file("in_parts"), sb.read_file("as_stream")) << (dry_run ? "dry run" : "import");
        EXPECT_EQ(sb.read_file("in_parts.qsl1"), sb.read_file("as_stream.qsl1")) << (dry_run ? "dry run" : "import");
        if (!dry_run) {
            EXPECT_GT(sb.read_file("in_parts.qsl1").size(), 1000u);
        }
    }
}

}  // namespace
