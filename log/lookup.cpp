// The two searches of the log, by station name (r) and by date (d): one
// pass over log3, each record found shown and followed by a key press.
#include <cerrno>

#include "log/qso_display.h"
#include "records/qso_record.h"
#include "log/station_log.h"
#include "core/word_reader.h"
#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace station_log {

namespace {

struct Search {
    const char* prompt;
    std::size_t key_size;  // the key is cut to key_size - 1 characters
    records::KeyRule rule;
    TimeLabel label;
};

using Match = records::KeyRule::Match;
// The typed key is a prefix of the stored name, in any mix of case; the
// stored date is the typed key, byte for byte.
constexpr Search kByName{" Nome? \n ", records::kNameSize, {0, Match::Prefix, true}, TimeLabel::WithColon};
constexpr Search kByDate{
    " Inserire la Data (gg/mm/aa.) : \n ", records::kFieldSize, {1, Match::Whole, false}, TimeLabel::WithoutColon};

void search(const Search& how) {
    core::WordReader log;
    if (!log.open(records::kLogFile)) kit::fail_to_open_file(kit::CloseGraphics::Yes, records::kLogFile, errno);
    kit::open_text_screen();
    pc::print("\n");
    pc::print(how.prompt);
    kit::draw_frame();

    char key[records::kNameSize];
    pc::gets_fresh(key, how.key_size);

    records::qso_record rec;
    records::for_each_qso(log, rec, how.rule, key, [&](const records::qso_record& found) {
        show_qso(found, how.label);
        pc::getche();
        kit::play_tune({{200, 50}});
        kit::draw_frame();
    });
    // A file that cannot be read to its end is a file that cannot be read.
    if (log.failed()) kit::fail_to_open_file(kit::CloseGraphics::Yes, records::kLogFile, log.error());
    log.close();
    pc::cleardevice();
}

}  // namespace

void lookup() { search(kByName); }
void lookup2() { search(kByDate); }

}  // namespace station_log
