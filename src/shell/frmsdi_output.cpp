// What the print, preview, link and About items and buttons run.
#include "frmsdi.h"

#include "document.h"

#include "host/dialogs/printer.h"
#include "output/frmabout.h"
#include "output/handoffs.h"
#include "output/printing.h"

namespace shell {

void FrmSdi::wireOutput()
{
    const auto print = [this] { output::PrintText(host::printer(), txtNote->Font(), txtNote->Text()); };
    onClick(mnuPrint, print);
    connect(picToolbar->imgPrintButton, &host::SoftButton::Click, this, print);
    onClick(mnuPrintSetup, [this] {
        // Cancel and every other failure leave things as they were.
        CMDialog1.Flags = 64;
        CMDialog1.ShowPrinter();
    });
    onClick(mnuBrowser, [this] { picToolbar->imgBrowseButton->click(); });
    connect(picToolbar->imgBrowseButton, &host::SoftButton::Click, this,
        [this] { output::PreviewInBrowser(Caption(), DocumentPath(*this)); });
    onClick(mnuWWW, [] { output::OpenHomePage(); });
    onClick(mnuMail, [] { output::OpenSupportMail(); });
    onClick(mnuAbout, [this] { output::ShowAbout(this); });
}

} // namespace shell
