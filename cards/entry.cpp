// Entering a card: five words, the question, the card appended and shown.
#include <string>

#include "cards/screens.h"
#include "platform/pc.h"
#include "kit/held_file.h"
#include "kit/screen_kit.h"

namespace cards {

namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The heading's runs of blanks fill the 80-column rows so that the labels
// stand on rows 1 to 5, the advice on rows 6 and 7, " Introdurre i dati:"
// on row 9 and the cursor on row 10, column 1.
void print_heading(const card_file& file) {
    const auto& labels = file.heading_labels;
    pc::print(blanks(81) + "Introdurre  " + labels[0].text + blanks(labels[0].blanks_after));
    std::string rows = " ";
    for (std::size_t k = 1; k < labels.size(); ++k) rows += labels[k].text + blanks(labels[k].blanks_after);
    pc::print(rows);
    pc::print("P.S. si abbia l'accortezza di premere invio alla fine di ogni dato e di non" + blanks(7) + "lasciare" +
              blanks(2) + "'spazi' nei dati immessi." + blanks(43) + "\n");
    pc::print(" Introdurre i dati:\n ");
}

// The card into its file, waiting for another program's lock on it as long
// as it takes (kit/held_file.h); false when the write failed.
bool store(records::DataStore& out, const card_file& file, const records::card_record& card) {
    kit::HeldFileWait held(file.data_file);
    const records::DataStore::Outcome stored = records::write_card(out, card, held.waiting());
    if (stored == records::DataStore::Outcome::Stopped) held.end_unstored(records::card_line(card));
    return stored == records::DataStore::Outcome::Stored;
}

}  // namespace

void enter_card(const card_file& file) {
    records::DataStore out(file.data_file);
    open_card_file(file, out);
    kit::open_text_screen();
    kit::draw_triple_frame();
    print_heading(file);
    kit::draw_frame();

    records::card_record card;
    struct Field {
        char* buf;
        std::size_t cap;
    };
    const Field fields[5] = {{card.nome, sizeof card.nome},
                             {card.a_code, sizeof card.a_code},
                             {card.num, sizeof card.num},
                             {card.aa, sizeof card.aa},
                             {card.bb, sizeof card.bb}};
    for (std::size_t k = 0; k < 5; ++k) {
        pc::puts(file.entry_prompts[k]);
        pc::print(" ");
        kit::draw_frame();
        // A longer word is consumed whole and stored cut to the field.
        pc::scan_word(fields[k].buf, fields[k].cap);
    }
    pc::scan_char();  // the line end after the fifth word

    kit::draw_frame();
    if (kit::ask_yes_no(" Vuoi memorizzare i dati sopra digitati ? (s/n):\n") == kit::Answer::No) return;

    if (!store(out, file, card)) {
        pc::print(kit::kWriteFailed);
        kit::draw_frame();
        pc::getch();
        return;
    }
    pc::print(" I dati immessi sono i seguenti:\n ");
    pc::print("\n");
    kit::draw_frame();
    pc::printf(file.entry_echo, card.nome, card.a_code, card.num, card.aa, card.bb);
    kit::draw_frame();
    out.close();
    pc::getche();
}

}  // namespace cards
