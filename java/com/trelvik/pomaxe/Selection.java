package com.trelvik.pomaxe;

public class Selection {
    public final Rect first;
    public final Rect second;
    public final Location start;
    public final Location end;

    public Selection(Rect first, Rect second, Location start, Location end) {
        this.first = first;
        this.second = second;
        this.start = start;
        this.end = end;
    }
}
