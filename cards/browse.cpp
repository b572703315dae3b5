// Browsing a card file: a title page, then every card in order, five to a
// page, each page closed by a key and a short beep.
#include "cards/screens.h"
#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace cards {

namespace {

constexpr int kCardsPerPage = 5;

// What a page shows of a card: 39 characters of field 1, 29 of the others.
void cut_for_page(records::card_record& card) {
    card.nome[kBrowseNomeChars] = '\0';
    for (char* field : {card.a_code, card.num, card.aa, card.bb}) field[kBrowseFieldChars] = '\0';
}

}  // namespace

void browse_cards(const card_file& file) {
    kit::open_text_screen();
    kit::draw_frame();
    kit::draw_logo();
    pc::setcolor(7);
    pc::settextstyle(1, 0, 2);
    pc::outtextxy(15, 440, "Premere un tasto per visualizzare i dati...");
    pc::settextstyle(1, 0, 5);
    pc::outtextxy(50, 170, file.browse_title);
    pc::getch();

    core::WordReader in;
    open_card_file(file, in);
    records::card_record card;
    // The end of the file is known right after the last card, so a full last
    // page is not followed by an empty one.
    while (!in.eof()) {
        kit::open_text_screen();
        pc::print("\n");
        for (int slot = 0; slot < kCardsPerPage; ++slot) {
            kit::draw_frame();
            if (!records::read_card(in, card)) continue;  // and so for the slots after it
            cut_for_page(card);
            pc::printf(file.browse_format, card.nome, card.a_code, card.num, card.aa, card.bb);
        }
        kit::draw_frame();
        pc::getche();
        kit::play_tune({{200, 50}});
        pc::cleardevice();
    }
    // A file that cannot be read to its end is a file that cannot be read.
    if (in.failed()) kit::fail_to_open_file(kit::CloseGraphics::Yes, file.data_file, in.error());
    in.close();
    pc::cleardevice();
}

}  // namespace cards
