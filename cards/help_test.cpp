// The card files' help pages, row by row.
#include <map>

#include "cards/cards_test_support.h"

namespace cards_test {
namespace {

// The 28 rows the page fills on the 80-column console (trailing blanks cut).
const std::map<std::string, std::vector<std::string>> kHelpRows = {
    {"PhoneBook",
     {"",
      "            <Che cosa è , e come si utilizza 'NOMTAV'.>",
      "",
      " Nomtav è una rubrica telefonica capace di immagazinare e/o visualizzare",
      " dati come :-nome,-prefisso e numero telefonico, -città, -note varie.",
      "",
      " Come introdurre i dati:",
      "",
      " Selezionare (I)ntrodurre dal menu principale quindi digitare: nome; Prefisso;",
      " Numero di Telefono; Città; Note;",
      " P.S. si abbia l'accortezza di premere invio alla fine di ogni dato e di non",
      " lasciare  'spazi' nei dati immessi.",
      "",
      " Come visualizzare un dato in memoria:",
      "",
      " Selezionare (R)icercare dal menu'quindi scrivere il nome memorizzato",
      " anzitempo , sul video appariranno tutti i dati ; se ci sono doppi nomi",
      " allora alla  pressione di un tasto si vedranno gli altri dati .",
      " Quando  i dati memorizzati sono tutti visualizzati  alla pressione di",
      " un tasto si avrà il ritorno alla schermata principale .",
      " Per stampare un dato in memoria occorre ,richiamandolo, selezionare 's'.",
      "",
      " Il file di 'archivio' formato , è telefon2 quivi accedendovi mediante 'edit'",
      " del DOS si avrà la visione completa di tutto l'archivio.",
      "",
      "",
      "",
      " Premere un tasto per tornare alla videata principale."}},
    {"SwlLog",
     {"",
      "            <Che cosa è , e come si utilizza 'ONDA-RIX'.>",
      "",
      " Fandoria è un LOG per SWL capace di immagazinare e/o visualizzare",
      " dati come :-Frequenza-Nome-Ricezione-Zona-note varie.",
      "",
      " Come introdurre i dati:",
      "",
      " Selezionare (I)ntrodurre dal menu principale quindi digitare: Freq; Nome;",
      " Ricezione; Zona; Note;",
      " P.S. si abbia l'accortezza di premere invio alla fine di ogni dato e di non",
      " lasciare  'spazi' nei dati immessi.",
      "",
      " Come visualizzare un dato in memoria:",
      "",
      " Selezionare (R)icercare dal menu'quindi scrivere la freq. da sondare",
      "  sul video appariranno tutti i dati ;",
      "  alla  pressione di un tasto si vedranno gli altri dati .",
      " Quando  i dati memorizzati sono tutti visualizzati  alla pressione di",
      " un tasto si avrà il ritorno alla schermata principale .",
      " Per stampare un dato in memoria occorre ,richiamandolo, selezionare 's'.",
      "",
      " Il file di 'archivio' formato , è freq2 quivi accedendovi mediante 'edit'",
      " del DOS si avrà la visione completa di tutto l'archivio.",
      "",
      "",
      "",
      " Premere un tasto per tornare alla videata principale."}},
};

// The parameter's name is also the key to its expected rows in kHelpRows, so a new instance needs
// an entry there too.
class CardHelp : public testing::TestWithParam<Instance> {};

// The page is compared row by row because the help texts carry their own layout: a blank or line
// end too many would move what follows.
TEST_P(CardHelp, FillsRowsZeroToTwentySevenExactlyAndOpensNoFile) {
    const Instance& in = GetParam();
    Sandbox sb;  // no data file: the help needs none
    // The x is the key the help page waits for. Without it the page would take the first of the
    // leaving keys, and the rest would be out of step.
    const auto r = sb.run(to_card_menu(in) + "h" + "x" + kLeaveCards);
    ASSERT_EQ(r.status, 0) << r.err;
    const int page = screen_with(r, "<Che cosa");
    // Zero means that no screen holds the heading; the test stops here because there would be no
    // page to read rows from.
    ASSERT_GT(page, 0);
    EXPECT_EQ(rows_of(r, page, 0, 30), [&] {
        // This is a copy, so the two rows added below do not change the shared table. An instance
        // without an entry makes at() throw.
        auto rows = kHelpRows.at(in.name);
        rows.insert(rows.end(), {"", ""});
        return rows;
    }());
    // An open for appending would have created the file, so its absence shows that the help did
    // not open it that way.
    EXPECT_FALSE(sb.exists(in.data_file));
}

// instance_name puts PhoneBook or SwlLog in the test's name, so a failure tells which card file's
// page is wrong.
INSTANTIATE_TEST_SUITE_P(Cards, CardHelp, testing::ValuesIn(kInstances), instance_name);

}  // namespace
}  // namespace cards_test
