// Enough PNG reading to judge a screenshot: 8-bit RGB or RGBA, not interlaced (what
// Chromium writes).
import { inflateSync } from "node:zlib";

export function decodePng(buf) {
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error("not a PNG");
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString("ascii", pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error("only 8-bit, non-interlaced PNGs");
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error("only RGB or RGBA PNGs");
    } else if (type === "IDAT") idat.push(body);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride), row = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (f === 1) v += a; else if (f === 2) v += b; else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      row[i] = v & 255;
    }
    for (let x = 0; x < width; ++x) row.copy(out, (y * width + x) * 3, x * channels, x * channels + 3);
    [prev, row] = [row, prev];
  }
  return { width, height, rgb: out };
}

// How much a picture varies: distinct colours (in steps of 8) and the spread of its brightness.
export function pictureStats({ width, height, rgb }) {
  const colours = new Set();
  let sum = 0, sum2 = 0;
  for (let i = 0; i < width * height; ++i) {
    const r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    colours.add(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    const l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    sum += l; sum2 += l * l;
  }
  const n = width * height, mean = sum / n;
  return { colours: colours.size, mean, deviation: Math.sqrt(Math.max(0, sum2 / n - mean * mean)) };
}

// Strong red pixels in the middle of the picture's top strip, where the game's "progress is
// not being saved" notice stands (as the desktop's notice test counts them).
export function noticePixels({ width, height, rgb }) {
  let red = 0;
  for (let y = 0; y < Math.floor(height / 8); ++y)
    for (let x = Math.floor(width / 4); x < Math.floor((width * 3) / 4); ++x) {
      const i = 3 * (y * width + x);
      if (rgb[i] > 120 && rgb[i + 1] < 60 && rgb[i + 2] < 60) ++red;
    }
  return red;
}
