// Searching the cards by the start of their first field, each card found
// shown and offered to the printer.
#include "cards/screens.h"
#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace cards {

namespace {

// The typed key is a prefix of field 1, in any mix of case.
constexpr records::KeyRule kByName{0, records::KeyRule::Match::Prefix, true};

// The card in a box of double lines: three writes, LF line ends, and a form
// feed in place of the last line end.
void print_card(const card_file& file, const records::card_record& card) {
    pc::prn_printf("╔════════════════════════════════════════════════════╗\n");
    pc::prn_printf(file.print_format, card.nome, card.a_code, card.num, card.aa, card.bb);
    pc::prn_printf("╚════════════════════════════════════════════════════╝\f");
}

}  // namespace

void search_cards(const card_file& file) {
    core::WordReader in;
    open_card_file(file, in);
    kit::open_text_screen();
    pc::print("\n");
    pc::print(file.search_prompt);
    kit::draw_frame();
    // A line typed here, never what an earlier screen left unread; a longer
    // line is consumed whole and the key cut to the width of field 1.
    char key[records::kNomeCap];
    pc::gets_fresh(key, sizeof key);

    records::card_record card;
    while (records::find_card(in, card, kByName, key)) {
        pc::printf(file.search_format, card.nome, card.a_code, card.num, card.aa, card.bb);
        pc::getche();
        kit::draw_frame();
        pc::cleardevice();
        kit::open_text_screen();
        pc::print("\n\n\n\n\n\n\n\n");
        if (kit::ask_yes_no(" Vuoi stampare il dato  ? (s/n):\n") == kit::Answer::Yes) {
            pc::print(" Please turn off your printer. Press any key to continue\n");
            kit::draw_frame();
            pc::getch();
            print_card(file, card);
            pc::getch();
        }
        pc::cleardevice();
        kit::draw_frame();
    }
    // A file that cannot be read to its end is a file that cannot be read.
    if (in.failed()) kit::fail_to_open_file(kit::CloseGraphics::Yes, file.data_file, in.error());
    in.close();
    pc::cleardevice();
}

}  // namespace cards
