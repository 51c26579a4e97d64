package com.trelvik.pomaxe;

/** An asset that is a file: the engine opens it by its "file:///" URL. */
public class FileResult extends AssetResult {
    private final String fileName;

    public FileResult(String fileName) {
        super(null, 0);
        this.fileName = fileName;
    }

    public String getFileName() { return fileName; }
}
