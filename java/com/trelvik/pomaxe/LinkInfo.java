package com.trelvik.pomaxe;

import android.graphics.RectF;

public class LinkInfo {
    public final Location target;
    public final String url;
    public final RectF box;

    public LinkInfo(Location target, String url, RectF box) {
        this.target = target;
        this.url = url;
        this.box = box;
    }
}
