/*
 * Puts up the program's screens as fixed sequences of calls to pc, which keeps the current colour,
 * fill and text style between them, so a step often draws with what an earlier one left. Both
 * openings start from open_graphics(), and the title screen stacks logo and captions on the menu
 * opening.
 */
#include "kit/screen_kit.h"

#include <cstdio>

#include "core/input_file.h"
#include "platform/pc.h"

namespace kit {

void open_graphics() { pc::initgraph(); }

void fill_background() {
    pc::setfillstyle(1, 5);
    // The third argument is the border colour: the fill stops only at colour 5 or the screen edge
    // and paints over the rest, so a yellow frame has to be drawn afterwards.
    pc::floodfill(90, 60, 5);
}

void draw_frame() {
    pc::rectangle(4, 4, 635, 475);
    pc::rectangle(0, 0, 639, 479);
}

void draw_triple_frame() {
    pc::rectangle(2, 2, 637, 477);
    pc::rectangle(0, 0, 640, 480);
    draw_frame();
}

void draw_logo() {
    pc::setcolor(4);
    pc::rectangle(15, 8, 65, 95);
    pc::rectangle(16, 8, 66, 95);
    pc::setcolor(7);
    pc::settextstyle(1, 0, 2);
    pc::outtextxy(20, 10, "K");
    pc::outtextxy(20, 30, "A");
    pc::outtextxy(20, 50, "R");
    pc::outtextxy(32, 30, "-");
    pc::outtextxy(45, 30, "V");
    pc::outtextxy(45, 50, "E");
    pc::outtextxy(45, 70, "N");
}

void draw_title_logo(const LogoLetters& letters) {
    pc::setcolor(0);
    pc::rectangle(80, 20, 320, 330);
    pc::rectangle(81, 21, 321, 331);
    pc::rectangle(82, 22, 322, 332);
    pc::setfillstyle(1, 4);
    // The black rectangles must be there first, since only colour 0 stops this fill; letters drawn
    // earlier would be painted over.
    pc::floodfill(100, 109, 0);
    pc::setcolor(14);
    pc::rectangle(79, 19, 323, 333);
    pc::rectangle(83, 23, 319, 329);
    pc::setcolor(7);
    pc::settextstyle(1, 0, 8);
    pc::outtextxy(100, 20, letters[0]);
    pc::outtextxy(100, 90, letters[1]);
    pc::outtextxy(100, 160, letters[2]);
    pc::outtextxy(175, 90, letters[3]);
    pc::outtextxy(250, 90, letters[4]);
    pc::outtextxy(250, 160, letters[5]);
    pc::outtextxy(250, 230, letters[6]);
}

void draw_title_screen(const LogoLetters& letters, const char* caption, int caption_x) {
    open_menu_screen();
    draw_title_logo(letters);
    pc::settextstyle(1, 0, 3);
    // No colour is set for the two texts: they take the 7 left by draw_title_logo().
    pc::outtextxy(caption_x, 445, caption);
    pc::settextstyle(1, 0, 1);
    pc::outtextxy(30, 400, "Premere un tasto per andare al menu' principale.....");
}

void play_tune(std::initializer_list<Note> notes) {
    for (const Note& n : notes) {
        if (n.freq_hz > 0)
            pc::sound(n.freq_hz);
        else
            pc::nosound();
        // A tone lasts until the next change, so equal neighbours merge: {600, 50}, {600, 40}
        // sounds as one tone of 90 ms.
        pc::delay(n.duration_ms);
    }
    pc::nosound();
}

Answer ask_yes_no(const char* prompt) {
    pc::print(prompt);
    draw_frame();
    return fold_lower(pc::getch()) == 's' ? Answer::Yes : Answer::No;
}

void open_menu_screen() {
    open_graphics();
    // Set after open_graphics(), which resets the colour, and before draw_frame(), which uses it.
    pc::setcolor(14);
    fill_background();
    draw_frame();
}

void open_text_screen() {
    open_graphics();
    pc::setcolor(14);
    pc::setbkcolor(5);
}

void fail_to_open_file(CloseGraphics close, const char* file, int error) {
    pc::printf("impossibilità di aprire il file\n");
    // The reason is given only when there is both a file name and a nonzero errno.
    if (file && error != 0)
        std::fprintf(stderr, "karven: impossibilità di aprire il file (%s: %s)\n", file,
                     core::error_text(error).c_str());
    else
        std::fputs("karven: impossibilità di aprire il file\n", stderr);
    if (close == CloseGraphics::Yes) pc::closegraph();
    pc::exit_program(1);
}

}  // namespace kit
