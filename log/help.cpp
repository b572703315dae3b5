// The station log's help (h): two pages, each with the time it was opened.
#include <initializer_list>
#include <string>

#include "log/station_log.h"
#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace station_log {

namespace {

// Prints the texts back to back with nothing between them, so line breaks and spacing must be in
// the texts themselves. It returns after one key, whichever it is, with the screen cleared, so
// consecutive calls work as page turns.
void show_page(std::initializer_list<const char*> texts) {
    const std::string now = pc::asctime_now();  // each page reads the clock anew
    kit::open_text_screen();
    pc::print("\n ");
    pc::print_cp437(now);
    for (const char* text : texts) pc::print(text);
    pc::setcolor(14);
    // Drawn after the text, so that lines reaching the edge do not cover the border.
    kit::draw_frame();
    pc::getche();
    pc::cleardevice();
}

}  // namespace

void help() {
    // Commas only split the list and do not change what is shown. Text without a line end wraps at
    // column 80, and some runs of blanks count on that: the P.S. line has 76 characters up to
    // "non", so four of the five blanks fill the row and the fifth indents "lasciare" on the next.
    // Rewording such a line means counting its blanks again.
    show_page({
        "              <Che cosa è , e come si utilizza 'KAR-VEN'.> ...",
        "\n Kar-Ven è un Log di stazione capace di immagazinare e/o visualizzare\n"
        " dati come :-il nome della stazione collegata,-data e ora del QSO,-la frequenza "
        " -il modo/emiss.-il rapporto R/S,-country/città del corrispondente, -note varie.\n",
        " Come introdurre i dati:\n\n"
        " Selezionare (I)ntrodurre dal menu principale quindi digitare: nome; Data QSO;\n"
        "  Ora del QSO; Frequenza; Modo; Rapporto R/S; Country/Città; Note eventuali;\n"
        " P.S. si abbia l'accortezza di premere invio alla fine di ogni dato e di non     lasciare "
        " 'spazi' nei dati immessi; Se li si vuole stampare premere 's'.\n",
        "\n Come visualizzare un dato in memoria:\n\n"
        " Selezionare (R)icercare dal menu'quindi scrivere il nome memorizzato \n"
        " anzitempo , sul video appariranno tutti i dati ; se ci sono doppi nomi \n"
        " allora alla  pressione di un tasto si vedranno gli altri dati .    \n"
        " La stessa cosa vale quando si vuole ricercare un dato conoscendo la data\n"
        " cioè: selezionare (D)ata dal menu, e scrivere gg/mm/aa. \n"
        " Quando  i dati memorizzati sono tutti visualizzati  alla pressione di \n"
        " un tasto si avrà il ritorno alla schermata principale .\n"
        " \n"
        " Il file di 'archivio' formato , è Log3 quivi accedendovi mediante 'edit' \n"
        " di DOS o (A)rchivio del menù si avrà la visione completa di tutto l'archivio. "
        "  KAR-VEN comprende anche una utily Morvix2,e la rubrica telefonica Nomtav.",
        "\n\n Premere un tasto per andare alla prossima videata .",
    });
    // Each entry brings its own leading line ends, so one can be added or removed without touching
    // its neighbours. The six before the closing prompt only push it down the page; a new entry
    // moves it lower still, so shorten that run to make room.
    show_page({
        "\n\n  I file's necessari al funzionamento di 'KAR-VEN' sono :",
        "\n\n\n  karven.exe (Il programma vero e proprio.)",
        "\n\n  log3       (File di archivio consultabile anche con 'EDIT' del DOS.)",
        "\n\n  telefon2   (File di archivio consultabile anche con 'EDIT' del DOS.)",
        "\n\n  freq2      (File di archivio consultabile anche con 'EDIT' del DOS.)",
        "\n\n  trip.chr   (Il file del carattere grafico utilizzato.) ",
        "\n\n  egavga.bgi (Il file per controllare lo schermo nella modalità grafica.)",
        "\n\n  karven.cpp (Il listato del programma, offerto all'utente per le sue\n"
        "              eventuali modifiche.)",
        "\n\n\n\n\n\n  Premere un tasto per tornare alla videata principale.  ",
    });
}

}  // namespace station_log
