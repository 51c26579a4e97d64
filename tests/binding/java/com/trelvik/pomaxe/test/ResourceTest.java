package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.AssetResult;
import com.trelvik.pomaxe.FileResult;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/** The resource provider: inline data, folder-rebased and Java assets, partition files. */
public final class ResourceTest {
    /** Serves a few assets and records what it was asked. */
    static final class AssetEngine extends NativeKelvaneEngine {
        final List<String> asked = new ArrayList<>();
        String fileUrl;

        @Override
        public synchronized AssetResult getAssetBytes(String url) {
            asked.add(url);
            switch (url) {
                case "userStyle.css": return new AssetResult(bytes("body{}"), 6);
                case "claims-more.bin": return new AssetResult(new byte[] {1, 2, 3}, 1000);
                case "empty.bin": return new AssetResult(new byte[5], 0);
                case "no-array.bin": return new AssetResult(null, 4);
                case "throws.bin": throw new IllegalStateException("asset store closed");
                case "named-file.bin": return new FileResult(fileUrl);
                default: return null;
            }
        }
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine_test_hooks");
        AssetEngine engine = new AssetEngine();
        engine.native_initEngine("Reader", "1.0");

        Path root = Scratch.folder("partition");
        Path folder = Files.createDirectories(root.resolve("books"));
        Files.write(folder.resolve("a.txt"), bytes("inside"));
        Files.write(root.resolve("secret.txt"), bytes("outside"));
        String folderUrl = "file://" + folder.toAbsolutePath();
        Hooks.mountFolder(folderUrl);
        engine.fileUrl = folderUrl + "/a.txt";

        expect("hello", "data:,hello", false);
        expect("inside", folderUrl + "/a.txt", false);
        // Document URLs never leave their partition.
        expect(null, folderUrl + "/../secret.txt", false);
        expect(null, folderUrl + "/%2e%2e/secret.txt", false);
        expect(null, folderUrl + "/..%2fsecret.txt", false);
        Check.equal(List.of(), engine.asked, "data: and file: never reach Java");

        expect("body{}", "res:///userStyle.css", false);
        expect(null, "RES:///userStyle.css", false);
        // Only URLs shorter than 1024 bytes are moved into the folder.
        String longest = "res:///" + "a".repeat(1016);
        String tooLong = "res:///" + "a".repeat(1020);
        expect(null, longest, false);
        expect(null, tooLong, false);
        // The length Java reports is never trusted beyond its array.
        expect("\u0001\u0002\u0003", "claims-more.bin", false);
        expect(null, "empty.bin", false);
        expect(null, "no-array.bin", false);
        // A Java exception stays inside the provider.
        expect(null, "throws.bin", false);
        expect("inside", "named-file.bin", false);
        // URL bytes reach Java as UTF-8 text; a malformed byte as U+FFFD.
        expect(null, "caf\u00c3\u00a9.bin", false);
        expect(null, "caf\u00e9.bin", false);
        Check.equal(List.of("userStyle.css", "RES:///userStyle.css", longest.substring(7),
                tooLong, "claims-more.bin",
                "empty.bin", "no-array.bin", "throws.bin", "named-file.bin", "caf\u00e9.bin",
                "caf\ufffd.bin"),
                engine.asked, "asked of Java");

        // "res:///" paths never name another scheme or leave the resources.
        engine.asked.clear();
        for (String url : new String[] {"res:///file:///etc/passwd", "res:///" + folderUrl + "/a.txt",
                "res:///data:,hello", "res:////etc/passwd", "res:///../secret.txt",
                "res:///fonts/../../secret.txt", "res:///%2e%2e/secret.txt",
                "res:///fonts%2f..%2f..%2fsecret.txt", "res:///fonts\\..\\x", "res:///"}) {
            expect(null, url, false);
        }
        Check.equal(List.of(), engine.asked, "escaping res:/// paths never reach Java");
        expect("body{}", "res:///userStyle.css", false);

        // A URL or file name holding U+0000 would be opened cut at it.
        engine.asked.clear();
        expect(null, folderUrl + "/a.txt\u0000.png", false);
        expect(null, "userStyle.css\u0000.png", false);
        Check.equal(List.of(), engine.asked, "URLs with NUL never reach Java");
        engine.fileUrl = folderUrl + "/a.txt\u0000.png";
        expect(null, "named-file.bin", false);
        engine.fileUrl = folderUrl + "/a.txt";

        // Only regular files open: a FIFO would block, a device stream
        // without end, a folder give its listing.
        Path fifo = folder.resolve("pipe");
        Check.equal(0, new ProcessBuilder("mkfifo", fifo.toString()).start().waitFor(), "mkfifo");
        Hooks.mountFolder("file:///dev");
        long started = System.nanoTime();
        expect(null, folderUrl + "/pipe", false);
        expect(null, "file:///dev/zero", false);
        // The kernel's files claim to be regular: never documents, even in
        // a partition or through a link.
        Hooks.mountFolder("file:///proc");
        Hooks.mountFolder("file:///sys");
        expect(null, "file:///proc/self/status", false);
        expect(null, "file:///sys/kernel/osrelease", false);
        Files.createSymbolicLink(folder.resolve("status"), Path.of("/proc/self/status"));
        expect(null, folderUrl + "/status", false);
        expect(null, folderUrl, false);
        expect(null, folderUrl + "/", false);
        engine.fileUrl = folderUrl + "/pipe";
        expect(null, "named-file.bin", false);
        engine.fileUrl = folderUrl + "/a.txt";
        Check.isTrue(System.nanoTime() - started < 5_000_000_000L, "refused quickly");

        // A native thread that the VM does not know is attached for the call
        // and detached afterwards (the hook checks).
        expect("body{}", "res:///userStyle.css", true);
        expect("inside", "named-file.bin", true);
        expect(null, "throws.bin", true);
        engine.native_closeEngine();
        Check.done("ResourceTest");
    }

    private static void expect(String content, String url, boolean onNativeThread) {
        byte[] got = Hooks.fetchResource(bytes(url), onNativeThread);
        Check.equal(content, got == null ? null : new String(got, StandardCharsets.ISO_8859_1),
                url + (onNativeThread ? " (native thread)" : ""));
    }

    static byte[] bytes(String text) { return text.getBytes(StandardCharsets.ISO_8859_1); }
}
