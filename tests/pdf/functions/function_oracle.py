#!/usr/bin/env python3
"""Independent evaluator of PDF functions (types 0, 2, 3, 4) for the tests.

Reads blocks separated by "---" lines from the file named by argv[1]: each
block is a Python expression building the function (first line), then one
line of inputs per point. Prints one line of outputs per point, or "error"
when evaluation fails, and "---" after each block.
"""
import math
import struct
import sys


def f32(x):
    try:
        return struct.unpack('f', struct.pack('f', x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def clamp(x, lo, hi):
    return min(max(x, lo), hi)


class Exponential:
    def __init__(self, domain, c0, c1, n, rng=None):
        self.domain, self.c0, self.c1, self.n, self.range = domain, c0, c1, n, rng

    def __call__(self, xs):
        t = xs[0] ** self.n
        out = [a + t * (b - a) for a, b in zip(self.c0, self.c1)]
        if self.range:
            out = [clamp(y, self.range[2 * i], self.range[2 * i + 1]) for i, y in enumerate(out)]
        return out


class Sampled:
    def __init__(self, domain, rng, size, bps, data, encode=None, decode=None):
        self.domain, self.range, self.size, self.bps = domain, rng, size, bps
        self.m, self.n = len(domain) // 2, len(rng) // 2
        self.encode = encode or sum([[0, s - 1] for s in size], [])
        self.decode = decode or rng
        bits = ''.join(format(b, '08b') for b in data)
        count = self.n
        for s in size:
            count *= s
        self.samples = [int(bits[i * bps:(i + 1) * bps], 2) / (2 ** bps - 1) for i in range(count)]

    def sample(self, idx, j):
        pos, step = 0, self.n
        for i, k in enumerate(idx):
            pos += k * step
            step *= self.size[i]
        return self.samples[pos + j]

    def __call__(self, xs):
        lo_idx, frac = [], []
        for i, x in enumerate(xs):
            d0, d1 = self.domain[2 * i], self.domain[2 * i + 1]
            x = clamp(x, d0, d1)
            e0, e1 = self.encode[2 * i], self.encode[2 * i + 1]
            e = e0 + (x - d0) * (e1 - e0) / (d1 - d0) if d1 != d0 else x
            e = clamp(e, 0, self.size[i] - 1)
            k = int(math.floor(e))
            lo_idx.append(k)
            frac.append(e - k)
        out = []
        for j in range(self.n):
            # Sum over the 2^m corners, each weighted by the product of its fractions.
            total = 0.0
            for corner in range(1 << self.m):
                w, idx = 1.0, []
                for i in range(self.m):
                    bit = (corner >> i) & 1
                    w *= frac[i] if bit else 1 - frac[i]
                    idx.append(min(lo_idx[i] + bit, self.size[i] - 1))
                total += w * self.sample(idx, j)
            d0, d1 = self.decode[2 * j], self.decode[2 * j + 1]
            out.append(clamp(d0 + total * (d1 - d0), self.range[2 * j], self.range[2 * j + 1]))
        return out


class Stitching:
    def __init__(self, domain, functions, bounds, encode):
        self.domain, self.functions, self.bounds, self.encode = domain, functions, bounds, encode

    def __call__(self, xs):
        d0, d1 = self.domain
        x = clamp(xs[0], d0, d1)
        k = len(self.functions)
        i = 0
        while i < k - 1 and x >= self.bounds[i]:
            i += 1
        lo = d0 if i == 0 else self.bounds[i - 1]
        hi = self.bounds[i] if i < k - 1 else d1
        if lo != hi:
            e0, e1 = self.encode[2 * i], self.encode[2 * i + 1]
            x = e0 + (x - lo) * (e1 - e0) / (hi - lo)
        return self.functions[i]([x])


class PSError(Exception):
    pass


def ps_parse(text):
    tokens = text.replace('{', ' { ').replace('}', ' } ').split()
    pos = 0

    def proc():
        nonlocal pos
        assert tokens[pos] == '{'
        pos += 1
        body = []
        while tokens[pos] != '}':
            if tokens[pos] == '{':
                body.append(('proc', proc()))
                continue
            t = tokens[pos]
            pos += 1
            if t in ('if', 'ifelse'):
                n = 1 if t == 'if' else 2
                procs = [b[1] for b in body[-n:]]
                del body[-n:]
                body.append((t, procs))
            elif t in ('true', 'false'):
                body.append(('push', t == 'true'))
            else:
                try:
                    body.append(('push', int(t)))
                except ValueError:
                    try:
                        body.append(('push', f32(float(t))))
                    except ValueError:
                        body.append(('op', t))
        pos += 1
        return body
    return proc()


def is_int(v):
    return isinstance(v, int) and not isinstance(v, bool)


def ps_run(body, st):
    def num():
        v = st.pop()
        if isinstance(v, bool):
            raise PSError()
        return float(v)
    for kind, arg in body:
        if kind == 'push':
            st.append(arg)
        elif kind == 'if':
            if st.pop():
                ps_run(arg[0], st)
        elif kind == 'ifelse':
            ps_run(arg[0] if st.pop() else arg[1], st)
        else:
            op = arg
            if op in ('add', 'sub', 'mul'):
                b, a = st.pop(), st.pop()
                if op == 'sub':
                    b = -b
                if op in ('add', 'sub') and is_int(a) and is_int(b) and -2**31 <= a + b < 2**31:
                    st.append(a + b)
                elif op == 'mul':
                    st.append(f32(float(a * b)) if is_int(a) and is_int(b) else f32(float(a) * float(b)))
                else:
                    st.append(f32(float(a) + float(b)))
            elif op == 'div':
                b, a = num(), num()
                st.append(f32(a / b))
            elif op == 'idiv':
                b, a = st.pop(), st.pop()
                st.append(int(a / b))
            elif op == 'mod':
                b, a = st.pop(), st.pop()
                st.append(int(math.fmod(a, b)))
            elif op == 'neg':
                v = st.pop()
                st.append(-v if is_int(v) and v != 0 else f32(-float(v)))
            elif op == 'abs':
                v = st.pop()
                st.append(abs(v))
            elif op == 'sqrt':
                st.append(f32(math.sqrt(num())))
            elif op == 'sin':
                st.append(f32(math.sin(math.radians(num()))))
            elif op == 'cos':
                st.append(f32(math.cos(math.radians(num()))))
            elif op == 'atan':
                b, a = num(), num()
                d = math.degrees(math.atan2(a, b))
                st.append(f32(d + 360 if d < 0 else d))
            elif op == 'exp':
                b, a = num(), num()
                st.append(f32(a ** b))
            elif op == 'ln':
                st.append(f32(math.log(num())))
            elif op == 'log':
                st.append(f32(math.log10(num())))
            elif op == 'cvi':
                st.append(int(num()))
            elif op == 'cvr':
                st.append(float(st.pop()))
            elif op in ('floor', 'ceiling', 'round', 'truncate'):
                v = st.pop()
                if not is_int(v):
                    v = float({'floor': math.floor, 'ceiling': math.ceil, 'truncate': math.trunc,
                               'round': lambda x: math.floor(x + 0.5)}[op](v))
                st.append(v)
            elif op in ('eq', 'ne', 'gt', 'ge', 'lt', 'le'):
                b, a = st.pop(), st.pop()
                st.append({'eq': a == b, 'ne': a != b, 'gt': a > b, 'ge': a >= b, 'lt': a < b,
                           'le': a <= b}[op])
            elif op in ('and', 'or', 'xor'):
                b, a = st.pop(), st.pop()
                if isinstance(a, bool):
                    st.append({'and': a and b, 'or': a or b, 'xor': a != b}[op])
                else:
                    r = {'and': a & b, 'or': a | b, 'xor': a ^ b}[op]
                    st.append(r)
            elif op == 'not':
                v = st.pop()
                st.append((not v) if isinstance(v, bool) else ~v)
            elif op == 'bitshift':
                s, v = st.pop(), st.pop()
                u = v & 0xffffffff
                r = (u << s) & 0xffffffff if s >= 0 else u >> -s
                st.append(r - 2**32 if r >= 2**31 else r)
            elif op == 'dup':
                st.append(st[-1])
            elif op == 'pop':
                st.pop()
            elif op == 'exch':
                st[-1], st[-2] = st[-2], st[-1]
            elif op == 'copy':
                n = st.pop()
                if n > 0:
                    st.extend(st[-n:])
            elif op == 'index':
                n = st.pop()
                st.append(st[-1 - n])
            elif op == 'roll':
                j, n = st.pop(), st.pop()
                if n > 1:
                    j %= n
                    top = st[-n:]
                    del st[-n:]
                    st.extend(top[n - j:] + top[:n - j])
            else:
                raise PSError(op)


class Calculator:
    def __init__(self, domain, rng, program):
        self.n = len(rng) // 2
        self.program = ps_parse(program)

    def __call__(self, xs):
        st = [f32(x) for x in xs]
        ps_run(self.program, st)
        out = [float(v) for v in st[len(st) - self.n:]]
        if len(out) != self.n:
            raise PSError()
        return out


def main():
    env = {'Exponential': Exponential, 'Sampled': Sampled, 'Stitching': Stitching,
           'Calculator': Calculator, 'bytes': bytes.fromhex}
    for block in open(sys.argv[1]).read().split('---\n'):
        lines = [line for line in block.split('\n') if line.strip()]
        if not lines:
            continue
        function = eval(lines[0], env)
        for line in lines[1:]:
            xs = [float(v) for v in line.split()]
            try:
                print(' '.join(repr(y) for y in function(xs)))
            except (PSError, ValueError, ZeroDivisionError, IndexError, OverflowError):
                print('error')
        print('---')


main()
