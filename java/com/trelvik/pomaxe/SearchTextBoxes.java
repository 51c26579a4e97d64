package com.trelvik.pomaxe;

public class SearchTextBoxes {
    public final Location start;
    public final Location end;
    public final RectD[] boxes;

    public SearchTextBoxes(Location start, Location end, RectD[] boxes) {
        this.start = start;
        this.end = end;
        this.boxes = boxes;
    }
}
