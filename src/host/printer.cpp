/*
 * Holds the one printer object, made on first use.
 */
#include "printer.h"

namespace host {

Printer &printer()
{
    static Printer thePrinter;
    return thePrinter;
}

} // namespace host
