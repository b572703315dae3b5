// GRA: the farewell animation. "CIAO !" is written, saved as an image and
// wiped; 1000 coloured points are strewn; then the saved text is shown at a
// new random place every 70 ms with XOR, so the screen below stays intact.
#include <memory>

#include "platform/pc.h"
#include "shell/karven.h"

namespace shell {

namespace {
constexpr int r = 150;
constexpr int StartX = 400;
constexpr int StartY = 250;
}  // namespace

void PutImageDemo() {
    const int MaxColors = pc::getmaxcolor() + 1;
    const int MaxX = pc::getmaxx();
    const int MaxY = pc::getmaxy();
    const pc::ViewPort vp = pc::getviewsettings();

    pc::setcolor(14);
    pc::settextstyle(1, 0, 6);
    const char msg6[9] = "CIAO !";
    pc::outtextxy(StartX - 10, StartY - 12, msg6);

    const int ulx = StartX - (r + 1);
    const int uly = StartY - 14;
    const int lrx = StartX + r + 1;
    const int lry = StartY + r / 3 + 3;
    const int width = lrx - ulx + 1;
    const int height = lry - uly + 1;
    const std::size_t size = pc::imagesize(ulx, uly, lrx, lry);
    const std::unique_ptr<unsigned char[]> Saucer(new unsigned char[size]);

    pc::getimage(ulx, uly, lrx, lry, Saucer.get());
    pc::putimage(ulx, uly, Saucer.get(), pc::DrawMode::Xor);

    for (int i = 0; i < 1000; ++i) {
        const int colour = pc::random(MaxColors - 1) + 1;
        const int y = pc::random(MaxY);
        const int x = pc::random(MaxX);
        pc::putpixel(x, y, colour);
    }

    int x = MaxX / 2;
    int y = MaxY / 2;
    const unsigned PauseTime = 70;
    while (!pc::kbhit()) {
        pc::putimage(x, y, Saucer.get(), pc::DrawMode::Xor);
        pc::delay(PauseTime);
        pc::putimage(x, y, Saucer.get(), pc::DrawMode::Xor);
        int step = pc::random(2 * r);
        if ((step / 2) % 2 != 0) step = -step;
        x = x + step;
        step = pc::random(r);
        if ((step / 2) % 2 != 0) step = -step;
        y = y + step;
        if (vp.left + x + width - 1 > vp.right)
            x = vp.right - vp.left - width + 1;
        else if (x < 0)
            x = 0;
        if (vp.top + y + height - 1 > vp.bottom)
            y = vp.bottom - vp.top - height + 1;
        else if (y < 0)
            y = 0;
    }
}

}  // namespace shell
