#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// Printer data as CUPS's label drivers send it to the printer, turned back into the dots the
// printer would burn: black dots black, the rest white, one image pixel per dot.

// ZPL: the first graphic stored with ~DG, or printed with ^GFA, in ASCII hex with ZPL's
// compression (G–Y repeat 1–19, g–z repeat 20–400, ',' fills the row with 0, '!' with F,
// ':' repeats the row before). None when there is no such graphic or its data is malformed.
std::optional<QImage> decodeZplGraphic(const QByteArray& zpl);

// EPL2 page mode: the label width of its "q" command and every "GW" graphic line (bits 0 burn).
std::optional<QImage> decodeEplGraphic(const QByteArray& epl);

// A ZPL command's first parameter, e.g. the darkness of "~SD20" for "~SD": none when absent.
std::optional<QString> zplCommandValue(const QByteArray& zpl, const QByteArray& command);
