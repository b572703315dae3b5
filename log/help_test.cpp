// The station log's help (h): two pages, each with the time it was opened.
#include <gtest/gtest.h>

#include "log/log_test_support.h"

namespace {

using karven_test::kToMenu;
using karven_test::Sandbox;

TEST(LogHelp, EachPageShowsTheTimeItWasOpenedAndFitsTheConsole) {
    Sandbox sb;
    // Page 1 at 0.64 s, page 2 after 5 s more; a second visit 60 s later.
    const auto r = sb.run(kToMenu + "h" + "{wait 5000}{Esc}" + "{wait 5000}\n" + "{wait 60000}h" + "x" + "x",
                          {"--clock", "1991-12-01 10:40:00"});
    EXPECT_EQ(r.status, 3) << r.err;
    // Screens: title, menu, page 1, page 2, menu, page 1, page 2, menu.
    ASSERT_EQ(r.screen_count(), 9);
    const auto page1 = log_test::rows(r.screen_text(3));
    const auto page2 = log_test::rows(r.screen_text(4));
    ASSERT_EQ(page1.size(), 30u);
    EXPECT_EQ(page1[1], " Sun Dec 01 10:40:00 1991");
    EXPECT_EQ(page1[2], "              <Che cosa è , e come si utilizza 'KAR-VEN'.> ...");
    EXPECT_EQ(page1[3], " Kar-Ven è un Log di stazione capace di immagazinare e/o visualizzare");
    // The long paragraphs wrap at the 80th column and the last text ends on
    // the 29th row: the page does not scroll.
    EXPECT_EQ(page1[25], " di DOS o (A)rchivio del menù si avrà la visione completa di tutto l'archivio.");
    EXPECT_EQ(page1[28], " Premere un tasto per andare alla prossima videata .");
    EXPECT_EQ(page1[29], "");

    EXPECT_EQ(page2[1], " Sun Dec 01 10:40:05 1991");
    EXPECT_EQ(page2[4], "  I file's necessari al funzionamento di 'KAR-VEN' sono :");
    EXPECT_EQ(page2[9], "  log3       (File di archivio consultabile anche con 'EDIT' del DOS.)");
    EXPECT_EQ(page2[17], "  egavga.bgi (Il file per controllare lo schermo nella modalità grafica.)");
    EXPECT_EQ(page2[26], "  Premere un tasto per tornare alla videata principale.");

    // The second visit reads the clock again.
    EXPECT_EQ(log_test::rows(r.screen_text(6))[1], " Sun Dec 01 10:41:10 1991");
    EXPECT_EQ(log_test::rows(r.screen_text(7))[1], " Sun Dec 01 10:41:10 1991");
}

}  // namespace
