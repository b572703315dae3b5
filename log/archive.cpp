// The general archive (a): the whole of log3, five QSOs to a page.
#include <cerrno>

#include "log/qso_display.h"
#include "records/qso_record.h"
#include "log/station_log.h"
#include "core/word_reader.h"
#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace station_log {

namespace {

constexpr int kRecordsPerPage = 5;

void draw_title_page() {
    kit::open_text_screen();
    kit::draw_frame();
    kit::draw_logo();  // leaves light grey, triplex 2
    pc::outtextxy(15, 440, "Premere un tasto per visualizzare i dati...");
    pc::settextstyle(1, 0, 5);
    pc::outtextxy(50, 170, "'Archivio Generale o Log3' ");
}

}  // namespace

void arc() {
    draw_title_page();
    pc::getch();
    core::WordReader log;
    if (!log.open(records::kLogFile)) kit::fail_to_open_file(kit::CloseGraphics::Yes, records::kLogFile, errno);

    // The end-of-file indicator is set by the read of the last record, so a
    // full last page is not followed by an empty one, and an empty log gives
    // one empty page.
    records::qso_record rec;
    while (!log.eof()) {
        kit::open_text_screen();
        pc::print("\n");
        kit::draw_frame();
        for (int i = 0; i < kRecordsPerPage && !log.eof(); ++i) {
            if (records::read_qso(log, rec) == records::ReadResult::None) continue;
            show_qso(rec, TimeLabel::WithoutColon);
            kit::draw_frame();
        }
        pc::getche();
        kit::play_tune({{200, 50}});
        pc::cleardevice();
    }
    // A file that cannot be read to its end is a file that cannot be read.
    if (log.failed()) kit::fail_to_open_file(kit::CloseGraphics::Yes, records::kLogFile, log.error());
    log.close();
    pc::cleardevice();
}

}  // namespace station_log
