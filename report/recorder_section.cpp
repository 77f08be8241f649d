/*
 * Writes the HTML part about the players the recording client's view followed, with inline SVG
 * charts. WriteRecorderSection prints the frame and hands each followed player to WriteFollowed,
 * which lists the figures and adds a chart when there are enough statuses. WriteChart picks the
 * time span and the value scale once and passes them to StepPoints, so axis labels and both lines
 * share the same mapping. Player names and level titles pass through HtmlDemoText before they
 * reach the page.
 */
#include "report/recorder_section.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "report/html_report.h"

namespace analyzer {
namespace {

// The chart's drawing area in SVG units, inside margins for the axes' labels.
constexpr double kWidth = 640;
// With the margins at top and bottom taken off, 160 - 6 - 18 leaves 136 units for the values.
constexpr double kHeight = 160;
// Room for the value labels, which end 4 units left of the axis.
constexpr double kLeft = 34;
// Room for the time labels, whose baseline lies 4 units above the lower edge.
constexpr double kBottom = 18;
constexpr double kTop = 6;

// A number with one decimal, no locale.
std::string OneDecimal(double value) {
  // to_chars adds no terminating zero, so the length is taken from the end pointer it returns.
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  return std::string(buffer, static_cast<size_t>(result.ptr - buffer));
}

// The health (or armour) line: a step at every change, held to the last status's time.
std::string StepPoints(const std::vector<StatusPoint>& status, bool armor, double start,
                       double span, double top) {
  // A change adds two points, first the new time at the old height, then the new height. For times
  // 10, 20, 40 and health 100, 80, 125 on a scale to 200, the status at 20 has x = 34 + 10 / 30 *
  // 606 = 236 and adds "236.0,74.0 236.0,87.6". Both span and top must be above 0.
  std::string points;
  const auto x = [&](double time) { return kLeft + (time - start) / span * (kWidth - kLeft); };
  const auto y = [&](int32_t value) {
    // Keeps the line inside the drawing area when health falls below 0 or a value exceeds the
    // scale.
    const double clamped = std::clamp(static_cast<double>(value), 0.0, top);
    return kTop + (1 - clamped / top) * (kHeight - kTop - kBottom);
  };
  // The first status adds one point and sets this, so the 0 itself is not drawn.
  double lastY = 0;
  for (size_t i = 0; i < status.size(); ++i) {
    const double px = x(status[i].time);
    const double py = y(armor ? status[i].armor : status[i].health);
    if (i > 0) points += OneDecimal(px) + "," + OneDecimal(lastY) + " ";
    points += OneDecimal(px) + "," + OneDecimal(py) + " ";
    lastY = py;
  }
  return points;
}

// Needs a non-empty status list in order of time, as its first and last entries give the ends of
// the time axis.
void WriteChart(const ViewedPlayer& v, demotools::TextOutput& out) {
  const double start = v.status.front().time;
  const double end = v.status.back().time;
  // At least one second, so that statuses which all carry the same time do not lead to a division
  // by zero.
  const double span = std::max(end - start, 1.0);
  int32_t highest = 100;
  for (const StatusPoint& p : v.status) highest = std::max({highest, p.health, p.armor});
  // The scale is 100, 200 or 250, chosen by the highest health or armour: 125 gives 200, and
  // exactly 200 still fits 200. All three halve to whole numbers, so the cast for the middle label
  // loses nothing.
  const double top = highest > 200 ? 250.0 : highest > 100 ? 200.0 : 100.0;
  out.Write("<div class=\"chart\">\n<svg class=\"status\" viewBox=\"0 0 ");
  out.Write(OneDecimal(kWidth));
  out.Write(" ");
  out.Write(OneDecimal(kHeight));
  out.Write("\" role=\"img\" aria-label=\"health and armour over the level\">\n");
  // The value axis with its top and middle, and the time axis with its ends.
  const double bottom = kHeight - kBottom;
  out.Write("<line class=\"axis\" x1=\"" + OneDecimal(kLeft) + "\" y1=\"" + OneDecimal(kTop) +
            "\" x2=\"" + OneDecimal(kLeft) + "\" y2=\"" + OneDecimal(bottom) + "\"/>");
  out.Write("<line class=\"axis\" x1=\"" + OneDecimal(kLeft) + "\" y1=\"" + OneDecimal(bottom) +
            "\" x2=\"" + OneDecimal(kWidth) + "\" y2=\"" + OneDecimal(bottom) + "\"/>\n");
  for (const double value : {top, top / 2, 0.0}) {
    const double y = kTop + (1 - value / top) * (bottom - kTop);
    // The 4 units move the baseline down, which centres the digits roughly on their value.
    out.Write("<text x=\"" + OneDecimal(kLeft - 4) + "\" y=\"" + OneDecimal(y + 4) +
              "\" text-anchor=\"end\">" + std::to_string(static_cast<int>(value)) + "</text>");
  }
  out.Write("<text x=\"" + OneDecimal(kLeft) + "\" y=\"" + OneDecimal(kHeight - 4) + "\">" +
            OneDecimal(start) + " s</text><text x=\"" + OneDecimal(kWidth) + "\" y=\"" +
            OneDecimal(kHeight - 4) + "\" text-anchor=\"end\">" + OneDecimal(end) +
            " s</text>\n");
  // Armour comes second and is painted over health where the lines meet, since SVG draws in
  // document order.
  for (const bool armor : {false, true}) {
    out.Write(armor ? "<polyline class=\"armor\" points=\""
                    : "<polyline class=\"health\" points=\"");
    out.Write(StepPoints(v.status, armor, start, span, top));
    out.Write(armor ? "\"><title>armour</title></polyline>\n"
                    : "\"><title>health</title></polyline>\n");
  }
  out.Write("</svg>\n</div>\n");
}

void WriteFollowed(const GameFigures& g, const FollowedFigures& f, demotools::TextOutput& out) {
  const ViewedPlayer& v = f.player;
  out.Write("<h3>");
  out.Write(HtmlDemoText(v.player));
  // Levels count from 1. A level of 0 or beyond the list leaves the title out, and testing for
  // above 0 first keeps the cast to an unsigned type from turning a negative number into a large
  // one.
  if (f.level > 0 && static_cast<size_t>(f.level) <= g.levels.size()) {
    out.Write(" on ");
    out.Write(HtmlDemoText(g.levels[static_cast<size_t>(f.level - 1)].title));
  }
  out.Write("</h3>\n<ul class=\"plain\">\n<li>Damage taken: ");
  out.Write(std::to_string(v.bloodDamage));
  out.Write(" to health, ");
  out.Write(std::to_string(v.armorDamage));
  out.Write(" to armour.</li>\n<li>Pickups the status shows:");
  // Tells whether an item has been written: it picks a blank or a comma before the next one, and
  // "none" at the end. It is reset for the shots.
  bool any = false;
  for (size_t c = 0; c < kItemClasses; ++c) {
    if (v.pickups[c] <= 0) continue;
    out.Write(any ? ", " : " ");
    any = true;
    out.Write(EscapeHtml(WordsOf(static_cast<ItemClass>(c)).label));
    out.Write(" ");
    out.Write(std::to_string(v.pickups[c]));
  }
  out.Write(any ? "" : " none");
  out.Write("; health rose ");
  out.Write(std::to_string(v.healthRises));
  out.Write(v.healthRises == 1 ? " time.</li>\n" : " times.</li>\n");
  out.Write("<li>Pickup sounds heard: ");
  out.Write(std::to_string(v.soundPickups));
  out.Write(", of which the status shows ");
  out.Write(std::to_string(v.confirmedPickups));
  out.Write(".</li>\n<li>Shots:");
  any = false;
  for (size_t w = 0; w < kFiringWeapons; ++w) {
    // Ammunition spent decides whether a weapon is listed, but the number printed is its count of
    // shots.
    if (v.ammoSpent[w] <= 0) continue;
    out.Write(any ? ", " : " ");
    any = true;
    // Works on a copy, as the key's underscores become spaces: rocket_launcher is shown as "rocket
    // launcher".
    std::string key(FiringWeaponKey(w));
    std::replace(key.begin(), key.end(), '_', ' ');
    out.Write(key);
    out.Write(" ");
    out.Write(std::to_string(v.Shots(w)));
  }
  out.Write(any ? ".</li>\n</ul>\n" : " none.</li>\n</ul>\n");
  // A single status has no span of time to draw.
  if (v.status.size() >= 2) WriteChart(v, out);
}

}  // namespace

void WriteRecorderSection(const GameFigures& figures, demotools::TextOutput& out) {
  // Leaves out the heading and the note as well, so the page has no empty box.
  if (figures.recorder.empty()) return;
  out.Write("<section class=\"box\" id=\"recorder\">\n<h2>The recording player</h2>\n"
            "<p class=\"note\">Exact figures of the player the recording client's view followed, "
            "from the status and damage messages the server sent it. In the charts, "
            "<span class=\"health\">health</span> (solid) and <span class=\"armor\">armour</span> "
            "(dashed) over the level.</p>\n");
  for (const FollowedFigures& f : figures.recorder) WriteFollowed(figures, f, out);
  out.Write("</section>\n");
}

}  // namespace analyzer
