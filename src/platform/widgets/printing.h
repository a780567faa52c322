// Where a print goes when the user named no printer, and the words for a print that cannot go:
// the one rule every print of the program (the CAD window's, the text window's) follows.
#pragma once

#include <QString>

class QPrinter;

namespace platform::printing {

// Makes `printer` ready for a job titled `title`. A queue of the print system that exists is
// kept. Without one (a new settings folder on a machine without printers, or nothing chosen
// yet) the job goes to a PDF file in `folder` (the project's or the drawing's folder) named after
// the title, never over an earlier print ("<title> (2).pdf"); so does a job whose PDF the user
// left unnamed or named by a folder alone, in that folder. A PDF named without a folder is put in
// `folder`. A PDF file the user named keeps its name. Empty when the job may start, otherwise
// the user's message saying what is missing (in the program's language).
QString prepareOutput(QPrinter &printer, const QString &title, const QString &folder);

// The words for a job that did not start on `printer` (the painter could not begin, or the
// printer reports an error): the PDF file that could not be written and why, or the queue.
QString startFailure(const QPrinter &printer);

// The words for a job that ended on `printer` without its output written: the printer answers
// that all went well while the PDF file it wrote is short or empty (a full disk). Such a file is
// removed, and the words name it and the system's reason. Empty when the PDF is whole, and for a
// queue, which answers for its own jobs.
QString unwrittenOutput(const QPrinter &printer);

} // namespace platform::printing
