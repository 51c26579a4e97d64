package com.trelvik.pomaxe.example;

import com.trelvik.pomaxe.AssetResult;
import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.POMAXEException;
import com.trelvik.pomaxe.RectD;
import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import javax.imageio.ImageIO;

/**
 * Renders one page of a document into a PNG, the way a reading application
 * uses the library: start the engine, load the document, lay it out for a
 * view, paint a page into the engine's pixel buffer.
 *
 * Usage: RenderPage document out.png [page] [width] [height]
 * (page counts from 1; the image is width x height pixels, 600 x 800 by
 * default).
 */
public final class RenderPage {
    private RenderPage() {}

    public static void main(String[] args) {
        if (args.length < 2 || args.length > 5) {
            System.err.println("usage: RenderPage document out.png [page] [width] [height]");
            System.exit(2);
        }
        File document = new File(args[0]);
        File output = new File(args[1]);
        int page = args.length > 2 ? Integer.parseInt(args[2]) : 1;
        int width = args.length > 3 ? Integer.parseInt(args[3]) : 600;
        int height = args.length > 4 ? Integer.parseInt(args[4]) : 800;
        if (page < 1 || width < 1 || height < 1) {
            System.err.println("render: page, width and height must be positive");
            System.exit(2);
        }

        System.loadLibrary("bookengine");
        String resources = System.getProperty("bookengine.resources");
        NativeKelvaneEngine engine = new FolderAssets(resources == null ? null : new File(resources));
        try {
            engine.native_initEngine("RenderPage", "1.0");
            engine.native_enableEpubFormat();
            engine.native_loadDocument(fileUrl(document));
            // A page laid out for a view of the requested size, painted at
            // the zoom that fits its natural size into the view, and centred
            // on white. Page n is at location n - 1 (locations count from 0).
            // A reflowing document has as many pages as the view holds.
            engine.native_setupLayout(width, height, width, height, 96, false);
            int pages = engine.native_getPageCount();
            // A document without pages (a book whose chapters could not be
            // read) goes on to the render, whose exception says why.
            if (page > pages && pages > 0) {
                System.err.println("render: " + document + " has " + pages + " page(s)");
                System.exit(1);
            }
            // The size of the page asked for: the page is shown first.
            if (page <= pages) engine.native_findPageLocation(page - 1, 0);
            RectD natural = engine.native_getPageSize();
            double naturalWidth = natural.x1 - natural.x0;
            double naturalHeight = natural.y1 - natural.y0;
            double zoom = naturalWidth > 0 && naturalHeight > 0
                    ? Math.min(width / naturalWidth, height / naturalHeight) : 1.0;
            BitmapBuffer pixels = engine.native_renderPDFPage(page - 1, 0, zoom);
            int pageWidth = (int) (naturalWidth * zoom);
            int pageHeight = (int) (naturalHeight * zoom);
            writePng(pixels.pixels, pageWidth, pageHeight, width, height, output);
            System.out.println("render: " + output + " (" + width + " x " + height + ", page "
                    + page + " of " + pages + ")");
        } catch (POMAXEException e) {
            String message = e.getMessage() == null ? "" : e.getMessage().trim();
            System.err.println("render: cannot render " + document + ": POMAXEException "
                    + e.getCode() + ": " + (message.isEmpty() ? "(no message)" : message));
            System.exit(1);
        } catch (IOException e) {
            System.err.println("render: cannot write " + output + ": " + e.getMessage());
            System.exit(1);
        } finally {
            engine.native_closeEngine();
        }
    }

    /**
     * An engine whose "res:///" resources (the engine's own faces, among
     * them the stand-ins of PDF fonts that embed no program) are the files
     * of a folder; a path that leaves the folder, or a URL of another
     * scheme, gets nothing.
     */
    static final class FolderAssets extends NativeKelvaneEngine {
        private static final String PREFIX = "res:///";
        private final File folder;

        FolderAssets(File folder) { this.folder = folder; }

        @Override
        public AssetResult getAssetBytes(String url) {
            if (folder == null || url == null || url.isEmpty()) return null;
            // Resource paths arrive relative to "res:///", some with the scheme.
            String path = url.startsWith(PREFIX) ? url.substring(PREFIX.length()) : url;
            if (path.contains(":")) return null;
            try {
                File root = folder.getCanonicalFile();
                File file = new File(root, path).getCanonicalFile();
                boolean inside = file.toPath().startsWith(root.toPath());
                if (!inside || !file.isFile()) return null;
                byte[] bytes = Files.readAllBytes(file.toPath());
                return new AssetResult(bytes, bytes.length);
            } catch (IOException e) {
                return null;
            }
        }
    }

    /**
     * The file:// URL of a local file: absolute, without "." or ".."
     * segments (the engine refuses those), its path percent-encoded.
     */
    static String fileUrl(File file) {
        return "file://" + file.toPath().toAbsolutePath().normalize().toUri().getRawPath();
    }

    /**
     * Writes a width x height PNG: white, with the page composited in its
     * centre. The page's colour words are ARGB premultiplied by alpha, row by
     * row, so they are drawn as an ARGB_PRE image: a pixel of alpha A and
     * colour C shows C + (255 - A) over white, as a viewer shows it.
     */
    public static void writePng(int[] argb, int pageWidth, int pageHeight, int width, int height,
            File output) throws IOException {
        BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
        Graphics2D graphics = image.createGraphics();
        graphics.setColor(Color.WHITE);
        graphics.fillRect(0, 0, width, height);
        if (pageWidth > 0 && pageHeight > 0) {
            BufferedImage pageImage =
                    new BufferedImage(pageWidth, pageHeight, BufferedImage.TYPE_INT_ARGB_PRE);
            // The words go into the raster as they are: setRGB would take
            // them for unpremultiplied colours and multiply them by alpha
            // once more, darkening every half-covered edge.
            pageImage.getRaster().setDataElements(0, 0, pageWidth, pageHeight, argb);
            graphics.drawImage(pageImage, (width - pageWidth) / 2, (height - pageHeight) / 2, null);
        }
        graphics.dispose();
        if (!ImageIO.write(image, "png", output)) throw new IOException("no PNG writer");
    }
}
