#pragma once
// What the card-file tests share: the two instances as a table of what
// each shows for one sample card, the keys that reach a card-file menu and
// leave it, and readers of the screens' console text.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/karven_run.h"
#include "tests/support/screen_text.h"

namespace cards_test {

using karven_test::beeps;
using karven_test::rows;
using karven_test::Run;
using karven_test::Sandbox;
using karven_test::typed;

struct Instance {
    const char* name;
    std::string menu_key;  // on the main menu
    std::string data_file;
    std::string first_label;  // how the search and the browse name field 1
    // A sample card as typed (UTF-8) and its line in the data file.
    std::vector<std::string> card;
    std::string file_line;
    // The sample card on screen (rows, trailing blanks cut) and on paper.
    std::vector<std::string> heading_rows;  // rows 0 to 10 of the entry
    std::vector<std::string> echo_rows;     // rows 24 to 27 after storing
    std::vector<std::string> search_rows;
    std::vector<std::string> browse_rows;
    std::string print_body;  // code-page-437 bytes
};

inline const Instance kPhoneBook{
    "PhoneBook",
    "t",
    "telefon2",
    " Nome : ",
    {"Rossi", "06", "123456", "Forlì", "nota"},
    " Rossi 06 123456 Forl\x8D nota \r\n",
    {"", " Introdurre  nome;", "  Prefisso;", "  Numero di Telefono;", "  Città;", "  Note;",
     " P.S. si abbia l'accortezza di premere invio alla fine di ogni dato e di non",
     "   lasciare  'spazi' nei dati immessi.", "", " Introdurre i dati:", ""},
    {" Nome: Rossi", " Prefisso: ( 06 ) Numero: 123456", " Città: Forlì", " Note: nota"},
    {" Nome : Rossi", " Prefisso: ( 06 ) Numero: 123456", " Città: Forlì Note: nota", ""},
    {" Nome : Rossi", " Prefisso: ( 06 ) tel. 123456", " città:  Forlì", " Note: nota", ""},
    "\xBA Nome : Rossi  \n"
    "\xBA Prefisso: ( 06 ) Telefono: 123456 \n"
    "\xBA Citt\x85: Forl\x8D   \n"
    "\xBA  Note: nota  \n",
};

inline const Instance kSwlLog{
    "SwlLog",
    "f",
    "freq2",
    " Frequenza : ",
    {"9.5", "RAI", "buona", "Europa", "sera"},
    " 9.5 RAI buona Europa sera \r\n",
    {"", " Introdurre  Freq;", "  nome;", "  Ricezione;", "  Zona ;", "  Note;",
     " P.S. si abbia l'accortezza di premere invio alla fine di ogni dato e di non",
     "   lasciare  'spazi' nei dati immessi.", "", " Introdurre i dati:", ""},
    {" Freq: 9.5", " Nome emitt.: ( RAI ) Ricezione: buona", " Zona: Europa", " Note: sera"},
    {" Frequenza : 9.5", " Nome emittente: ( RAI ) Ricezione: buona", " Zona: Europa Note: sera", ""},
    {" Frequenza : 9.5", " Nome emittente: ( RAI ) Ricezione. buona", " Zona:  Europa", " Note: sera", ""},
    "\xBA Freq. : 9.5  \n"
    "\xBA Nome emittente: ( RAI ) Ricezione: buona \n"
    "\xBA Zona: Europa   \n"
    "\xBA  Note: sera  \n",
};

inline const Instance kInstances[] = {kPhoneBook, kSwlLog};

inline void PrintTo(const Instance& in, std::ostream* os) { *os << in.name; }
inline std::string instance_name(const testing::TestParamInfo<Instance>& info) { return info.param.name; }

// From the start to the instance's menu (past its title screen), and from
// its menu out of the program.
inline std::string to_card_menu(const Instance& in) { return karven_test::kToMenu + in.menu_key + "x"; }
inline const std::string kLeaveCards = "u" + karven_test::kQuit;

// A card's line as the program writes it (ASCII words).
inline std::string card_line(const std::vector<std::string>& words) {
    std::string line = " ";
    for (const auto& w : words) line += w + " ";
    return line + "\r\n";
}

// Rows [first, first + count) of a screen.
inline std::vector<std::string> rows_of(const Run& r, int screen, int first, int count) {
    const auto all = rows(r.screen_text(screen));
    std::vector<std::string> part;
    for (int i = first; i < first + count; ++i)
        part.push_back(i < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(i)] : "<none>");
    return part;
}

// The first screen from `from` on whose console `marker` stands; 0 if none.
inline int screen_with(const Run& r, const std::string& marker, int from = 1) {
    for (int n = from, last = r.screen_count(); n <= last; ++n)
        if (r.screen_text(n).find(marker) != std::string::npos) return n;
    return 0;
}

// Every row beginning with `prefix`, screen after screen, with its row.
struct Hit {
    int screen;
    int row;
    std::string text;
};
inline std::vector<Hit> rows_starting(const Run& r, const std::string& prefix) {
    std::vector<Hit> hits;
    for (int n = 1, last = r.screen_count(); n <= last; ++n) {
        const auto shown = rows(r.screen_text(n));
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].rfind(prefix, 0) == 0)
                hits.push_back({n, static_cast<int>(i), shown[i].substr(prefix.size())});
    }
    return hits;
}

inline std::vector<std::string> texts(const std::vector<Hit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.text);
    return out;
}

}  // namespace cards_test
