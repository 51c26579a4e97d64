package com.trelvik.pomaxe;

public class SearchResult {
    public final boolean found;
    public final Location start;
    public final Location end;
    public final String text;

    public SearchResult(boolean found, Location start, Location end, String text) {
        this.found = found;
        this.start = start;
        this.end = end;
        this.text = text;
    }
}
