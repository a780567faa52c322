// The text window's paper: a text printed as the window shows it, every column of a listing on
// the page.
#pragma once

class QPrinter;
class QTextDocument;

namespace shell {

// The narrowest a text is printed at to bring its widest line within the page; a text wider
// still is printed at this size with its lines wrapped at the page's width.
inline constexpr double kSmallestPrintScale = 0.6;

// Turns `printer`'s page for `text` before the user sees the print dialog, as a word processor
// proposes the page a document fits: when the widest line does not fit the page as it stands at
// full size and the turned page prints it larger (a wide listing on the landscape page). What
// the user then picks in the dialog holds.
void ProposePrintOrientation(const QTextDocument &text, QPrinter &printer);

// Prints `text` on `printer` as a word processor prints what it shows: 2 cm margins and the page
// number at the bottom right (as Qt prints a text), its lines unwrapped as the window shows
// them, the whole made smaller when its widest line would pass the right margin so that every
// column reaches the paper (never below kSmallestPrintScale; beyond it lines wrap). The margins
// and the page numbers keep their size. Nothing is printed when the printer cannot start (its
// state says why).
void PrintTextDocument(const QTextDocument &text, QPrinter &printer);

} // namespace shell
