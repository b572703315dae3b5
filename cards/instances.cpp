// The two card files: the phone book (telefon2) and the SWL log (freq2).
// They run the same screens; all that differs is in their descriptions.
#include "cards/instances.h"

#include "cards/card_menus.h"
#include "cards/screens.h"

namespace cards {

// The descriptions are laid out as their texts read, line by line; the
// formatter would break them apart.
// clang-format off
// The phone book, NOM-TAV.
const card_file kPhoneBook{
    .data_file = records::kPhoneBookFile,
    .title_letters = {"N", "O", "M", "-", "T", "A", "V"},
    .title_credit = "(Rubrica Telefonica. By Veko)",
    .menu_credit = "(Rubrica Telefonica. By Veko)",
    .heading_labels = {{{"nome;", 63}, {"Prefisso;", 71}, {"Numero di Telefono;", 61}, {"Città;", 74}, {"Note;", 74}}},
    .entry_prompts = {"\n Nome: ", " Prefisso: ", " Numero: ", " Città: ", " Note: "},
    .entry_echo = " Nome: %s\n Prefisso: ( %s ) Numero: %s\n Città: %s\n Note: %s ",
    .search_prompt = " Nome? \n ",
    .search_format = " Nome : %s\n Prefisso: ( %s ) Numero: %s\n Città: %s Note: %s\n\n",
    .print_format = "║ Nome : %s  \n"
        "║ Prefisso: ( %s ) Telefono: %s \n"
        "║ Città: %s   \n"
        "║  Note: %s  \n",
    .browse_title = "'Archivio Generale ' ",
    .browse_format = " Nome : %s\n Prefisso: ( %s ) tel. %s \n città:  %s \n Note: %s\n\n",
    .help_texts = {
        "\n            <Che cosa è , e come si utilizza 'NOMTAV'.>     \n",
        "\n"
        " Nomtav è una rubrica telefonica capace di immagazinare e/o visualizzare\n"
        " dati come :-nome,-prefisso e numero telefonico, -città, -note varie.\n",
        "\n"
        " Come introdurre i dati:\n"
        "\n"
        " Selezionare (I)ntrodurre dal menu principale quindi digitare: nome; Prefisso;\n"
        " Numero di Telefono; Città; Note;                    \n"
        " P.S. si abbia l'accortezza di premere invio alla fine di ogni dato e di non     lasciare  'spazi' nei dati immessi.                                          \n",
        "\n"
        " Come visualizzare un dato in memoria:\n"
        "\n"
        " Selezionare (R)icercare dal menu'quindi scrivere il nome memorizzato \n"
        " anzitempo , sul video appariranno tutti i dati ; se ci sono doppi nomi \n"
        " allora alla  pressione di un tasto si vedranno gli altri dati .    \n"
        " Quando  i dati memorizzati sono tutti visualizzati  alla pressione di \n"
        " un tasto si avrà il ritorno alla schermata principale .\n"
        " Per stampare un dato in memoria occorre ,richiamandolo, selezionare 's'.\n"
        "\n"
        " Il file di 'archivio' formato , è telefon2 quivi accedendovi mediante 'edit' \n"
        " del DOS si avrà la visione completa di tutto l'archivio.",
    },
};

// The log of broadcast stations heard, OND-RIX.
const card_file kSwlLog{
    .data_file = records::kSwlLogFile,
    .title_letters = {"O", "N", "D", "-", "R", "I", "X"},
    .title_credit = "(LOG per 'SWL'. By Veko)",
    .menu_credit = "(LOG per SWL. By Veko)",
    .heading_labels = {{{"Freq;", 63}, {"nome;", 75}, {"Ricezione;", 70}, {"Zona ;", 74}, {"Note;", 74}}},
    .entry_prompts = {"\n Frequenza: ", " Nome emittente: ", " Ricezione : ", " Zona: ", " Note: "},
    .entry_echo = " Freq: %s\n Nome emitt.: ( %s ) Ricezione: %s\n Zona: %s\n Note: %s ",
    .search_prompt = " Frequenza ? . . . . \n ",
    .search_format = " Frequenza : %s\n"
        " Nome emittente: ( %s ) Ricezione: %s\n"
        " Zona: %s Note: %s\n"
        "\n",
    .print_format = "║ Freq. : %s  \n"
        "║ Nome emittente: ( %s ) Ricezione: %s \n"
        "║ Zona: %s   \n"
        "║  Note: %s  \n",
    .browse_title = "< Fandoria > ",
    .browse_format = " Frequenza : %s\n"
        " Nome emittente: ( %s ) Ricezione. %s \n"
        " Zona:  %s \n"
        " Note: %s\n"
        "\n",
    .help_texts = {
        "\n            <Che cosa è , e come si utilizza 'ONDA-RIX'.>     \n",
        "\n"
        " Fandoria è un LOG per SWL capace di immagazinare e/o visualizzare\n"
        " dati come :-Frequenza-Nome-Ricezione-Zona-note varie.\n",
        "\n"
        " Come introdurre i dati:\n"
        "\n"
        " Selezionare (I)ntrodurre dal menu principale quindi digitare: Freq; Nome;\n"
        " Ricezione; Zona; Note;                    \n"
        " P.S. si abbia l'accortezza di premere invio alla fine di ogni dato e di non     lasciare  'spazi' nei dati immessi.                                          \n",
        "\n"
        " Come visualizzare un dato in memoria:\n"
        "\n"
        " Selezionare (R)icercare dal menu'quindi scrivere la freq. da sondare\n"
        "  sul video appariranno tutti i dati ;  \n"
        "  alla  pressione di un tasto si vedranno gli altri dati .    \n"
        " Quando  i dati memorizzati sono tutti visualizzati  alla pressione di \n"
        " un tasto si avrà il ritorno alla schermata principale .\n"
        " Per stampare un dato in memoria occorre ,richiamandolo, selezionare 's'.\n"
        "\n"
        " Il file di 'archivio' formato , è freq2 quivi accedendovi mediante 'edit' \n"
        " del DOS si avrà la visione completa di tutto l'archivio.",
    },
};
// clang-format on

namespace {
// The initialisers fill card_operations by position: menu, enter, search, browse, help. The last
// four share one type, void (*)(), so swapping two of them still compiles and the menu keys then
// open the wrong screens. With arc2 in fourth place, 'a' reaches ops.browse and so the phone
// book's browse screen.
constexpr card_operations kPhoneBookOps{men, add_nu, looku, arc2, hel};
// Only plain pointers to functions without arguments fit here, so each function named is a small
// wrapper that supplies kSwlLog itself. The header declares them, which lets this table stand
// before their definitions.
constexpr card_operations kSwlLogOps{men3, add_nu2, looku2, arc3, hel2};
}  // namespace

// Returns once men gives 'u'. The title screen is drawn before the loop, so it comes once for each
// call and not again after each operation.
void rub2() { run_menu_loop(kPhoneBook, kPhoneBookOps); }
// Gives only u, i, r, h or a, in lower case; on other keys menu_screen draws the menu again and
// waits. The switch in run_menu_loop relies on the folding: 'R' arrives there as 'r'.
char men() { return menu_screen(kPhoneBook); }
// The prompts must keep the order of the record's fields: name, prefix, number, city, note. A card
// in telefon2 is five words parted by white space, which is why the help text asks for no blanks
// inside the data.
void add_nu() { enter_card(kPhoneBook); }
// The key is matched against the start of the name with ASCII letters folded: "ro" finds Rosa and
// ROBERTO but not Oro. An empty key finds every card.
void looku() { search_cards(kPhoneBook); }
void arc2() { browse_cards(kPhoneBook); }
// The Up key leads here too: getch gives 0, which redraws the menu, then scan code 72, which is
// 'H' and folds to 'h'.
void hel() { show_help(kPhoneBook); }

// The description passed here serves the title screen alone; the operations bring their own. The
// two arguments must therefore name the same instance, or one file's title would open onto the
// other's cards.
void freq() { run_menu_loop(kSwlLog, kSwlLogOps); }
char men3() { return menu_screen(kSwlLog); }
// The first prompt, the frequency, fills the field the record calls nome, and the station name
// goes into a_code.
void add_nu2() { enter_card(kSwlLog); }
// Frequencies are compared as text, not as numbers: "9" finds 95, 9.5 and 9.55, while "9.5" finds
// 9.5 and 9.55 but not 95.
void looku2() { search_cards(kSwlLog); }
void arc3() { browse_cards(kSwlLog); }
void hel2() { show_help(kSwlLog); }

}  // namespace cards
