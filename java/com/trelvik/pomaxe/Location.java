package com.trelvik.pomaxe;

/** A place in a document: the bookmark when there is one, else the page position. */
public class Location {
    private final double position;
    private final String bookmark;

    public Location(double position, String bookmark) {
        this.position = position;
        this.bookmark = bookmark;
    }

    public double asDouble() { return position; }

    public String getBookmark() { return bookmark; }
}
