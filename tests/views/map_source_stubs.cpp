/*
 * Registers two stub cells whose selectors are answered straight from their fields.
 */
#include "views/map_source_stubs.h"

TS_CLASS(PvStubDC, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("pvNumDC", pvNumDC), TS_OP("peakNumDC", peakNumDC), TS_OP("valleyNumDC", valleyNumDC));
// The datamatPtr and peakvalInfoPtr answers point into the cell itself, so they last only as long
// as it does.
TS_CLASS(MapStubDC, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("datamatPtr", datamatRecord), TS_OP("peakvalInfoPtr", peakvalRecord), TS_OP("peakvalDC", peakvalDC),
         TS_OP("worldCoordExtent", worldCoordExtent));
