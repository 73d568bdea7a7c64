#include "platform/ui/print.h"

#include <algorithm>

namespace plat {

namespace {
// A sheet the print system reports beyond any real paper (or none at all)
// still gives a page the program can draw on, never a huge raster.
constexpr int kLargestPage = 5000;  // points, about 1.75 m
int PageSide(int points) { return std::clamp(points, 1, kLargestPage); }
}  // namespace

PrintedPage::PrintedPage(int width, int height) : bitmap(nullptr) {
  bitmap.SetSize(PageSide(width), PageSide(height));
}

}  // namespace plat
