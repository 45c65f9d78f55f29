"""The text form of the slider fixtures' maps (tests/analysis/slider_reference.h reads it)."""

NO_DATA = 0x7FFFFFF8


def map_lines(name, z):
    """"map NAME W H", then each row as runs: "V" once, "V*N" for N equal values, "x" for no data."""
    h, w = z.shape
    lines = [f"map {name} {w} {h}"]
    for row in z:
        words, c = [], 0
        while c < w:
            n = 1
            while c + n < w and row[c + n] == row[c]:
                n += 1
            v = "x" if row[c] == NO_DATA else str(int(row[c]))
            words.append(v if n == 1 else f"{v}*{n}")
            c += n
        lines.append(" ".join(words))
    return lines
