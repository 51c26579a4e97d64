#pragma once

namespace uft {
class ValueParser;
}

namespace svg {

// The process-wide value parsers of SVG geometry attributes, each made on
// first use and living until the process ends. Each parse reads the string
// form of its text Value, returns a new Value owned by the caller, never
// raises and ignores its context.

// First characters "mstr": a transform list ("translate(10) rotate(45 5 5)")
// as an svg::TransformList; null when any part is malformed or nothing is
// given.
[[nodiscard]] uft::ValueParser* transformListParser();
// Four numbers separated by blanks and/or commas as an svg::RealRect; null
// unless exactly four are given.
[[nodiscard]] uft::ValueParser* viewBoxParser();
// Coordinate pairs as an svg::Path of a move and lines (closed by the
// polygon parser); an incomplete last pair or an error ends the list; null
// without a pair. A path or string-buffer value is read as its text.
[[nodiscard]] uft::ValueParser* polylinePointsParser();
[[nodiscard]] uft::ValueParser* polygonPointsParser();
// SVG path data as a normalised svg::Path (see svg_path.h). Parsing stops
// at the first error and keeps the commands before it; null when the data
// does not begin with a move.
[[nodiscard]] uft::ValueParser* pathDataParser();

}  // namespace svg
