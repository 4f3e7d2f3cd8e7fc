#!/usr/bin/env python3
"""Writes fixture/3B: a class of 25 on its class list, a term of practice (14/09/2026 to
18/12/2026) in the archive and history formats (pupil/archive_format.h, history_format.h),
with the phrases of the delivered lessons. Deterministic: run again, the same bytes.

Who is who, for the tests: Marco Ferri stopped on 15/10/2026 at lesson 3; Luca Marini is
behind at lesson 5; Elena Fabbri types less and less accurately; Irene Costa has not
practised since 27/11/2026; s is weak for Alice, Bruno, Davide and Federico; Martina pasted
a phrase once; Pietro's archive is damaged, Rita's empty; Ospite is not on the list;
Lorenzo, Sofia and Matteo are on the list without an archive. elenco.txt is Latin-1."""
import datetime
import os
import random
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "fixture", "3B")
data = os.path.join(here, "..", "..", "data")
rng = random.Random(28)

def lesson_phrases(n):
    with open(os.path.join(data, "LIV%02d.FRA" % n), "rb") as f:
        return [line.strip()[1:-1] for line in f.read().split(b"\r\n") if len(line.strip()) > 2]

PHRASES = {n: lesson_phrases(n) for n in range(1, 29)}

def escaped(raw):
    return b"".join(b"%%%02X" % c if c < 32 or c == 127 or c in b"%;,>" else bytes([c]) for c in raw)

def school_days(first, last):
    day = first
    while day <= last:
        if day.weekday() < 5:
            yield day
        day += datetime.timedelta(days=1)

START, END = datetime.date(2026, 9, 14), datetime.date(2026, 12, 18)

# name, final lesson, start speed, gain over the term, share of days practised, last day,
# weak keys {key: (typed instead, rate)}, accuracy falling, a pasted phrase
PUPILS = [
    ("Alice Bassi", 9, 70, 70, 0.8, END, {b"s": (b"d", 0.22)}, False, False),
    ("Bruno Conti", 8, 65, 55, 0.7, END, {b"s": (b"a", 0.25)}, False, False),
    ("Chiara Dini", 10, 95, 80, 0.9, END, {}, False, False),
    ("Davide Esposito", 9, 75, 50, 0.7, datetime.date(2026, 12, 17), {b"s": (b"d", 0.2), b"e": (b"r", 0.18)}, False, False),
    ("Elena Fabbri", 8, 80, 40, 0.8, END, {}, True, False),
    ("Federico Galli", 9, 70, 60, 0.75, END, {b"s": (b"d", 0.3)}, False, False),
    ("Giulia Greco", 11, 100, 90, 0.9, END, {}, False, False),
    ("Marco Ferri", 3, 50, 25, 0.8, datetime.date(2026, 10, 15), {}, False, False),
    ("Luca Marini", 5, 55, 35, 0.6, END, {b"o": (b"i", 0.2)}, False, False),
    ("Martina Moretti", 9, 85, 45, 0.8, END, {}, False, True),
    ("Niccolò Pellegrini", 9, 80, 50, 0.7, END, {}, False, False),
    ("Sara Ricci", 8, 70, 45, 0.7, datetime.date(2026, 12, 16), {}, False, False),
    ("Tommaso Rinaldi", 9, 75, 60, 0.8, END, {}, False, False),
    ("Valentina Romano", 10, 90, 60, 0.85, END, {b"r": (b"t", 0.2)}, False, False),
    ("Zeno Santoro", 7, 60, 45, 0.6, END, {}, False, False),
    ("Anna Villa", 9, 75, 50, 0.5, END, {}, False, False),
    ("Irene Costa", 8, 70, 40, 0.7, datetime.date(2026, 11, 27), {}, False, False),
    ("Omar Benali", 9, 80, 55, 0.75, END, {}, False, False),
    ("Ospite", 2, 60, 5, 1.0, datetime.date(2026, 10, 2), {}, False, False),
]

def archive_name(name):
    return name[:8]

def history_line(date, seconds_of_day, lesson, phrase, seconds, speed, wrong, table, valid, name):
    fields = [b"Q1", date.strftime("%d/%m/%Y").encode(), b"%02d:%02d:%02d" % (seconds_of_day // 3600, seconds_of_day // 60 % 60, seconds_of_day % 60),
              b"%d" % lesson, b"%d" % len(phrase), b"%.2f" % seconds, b"%d" % speed, b"%d" % len(wrong),
              b"1" if table else b"0", b"1" if valid else b"0", b"0", escaped(name),
              b",".join(escaped(e) + b">" + escaped(t) for e, t in wrong), escaped(phrase)]
    return b";".join(fields) + b"\r\n"

def archive_bytes(best, lesson):
    rows = [b'%d,"%s",%d,%d\r\n' % (s, d.strftime("%d/%m/%Y").encode(), e, l) for s, d, e, l in best]
    rows += [b'0,"        ",0,0\r\n'] * (10 - len(rows))
    return b"".join(rows) + b"2\r\n0\r\n%d\r\n0\r\n1\r\n1\r\n1\r\n" % lesson

def write(name, content):
    with open(os.path.join(out, name), "wb") as f:
        f.write(content)

def make_pupil(name, final_lesson, speed0, gain, share, last, weak, accuracy_falls, pasted):
    raw_name = name.encode("cp437")
    days = [d for d in school_days(START, last) if rng.random() < share or d == last]
    history, results = [], []
    for index, day in enumerate(days):
        progress = index / max(1, len(days) - 1)
        lesson = max(1, min(final_lesson, 1 + round(progress * (final_lesson - 1) + 0.3)))
        for n in range(rng.randint(5, 10)):
            phrase = rng.choice(PHRASES[lesson])
            speed = max(20, round(speed0 + gain * progress + rng.gauss(0, 6)))
            slip = 0.012 + (0.07 if accuracy_falls and progress > 0.85 else 0)
            wrong = []
            for c in phrase:
                key = bytes([c])
                rate = weak.get(key, (None, 0))[1] or slip
                if rng.random() < rate:
                    typed = weak[key][0] if key in weak else rng.choice([b"a", b"s", b"e", b"i", b"o", b"l"])
                    if typed != key:
                        wrong.append((key, typed))
            seconds = len(phrase) * 60 / speed
            history.append(history_line(day, 15 * 3600 + n * 90, lesson, phrase, seconds, speed, wrong, False, True, raw_name))
            results.append((speed, day, len(wrong), lesson))
        if pasted and index == len(days) // 2:
            phrase = rng.choice(PHRASES[lesson])
            history.append(history_line(day, 16 * 3600, lesson, phrase, 0.1, round(len(phrase) * 600), [], False, False, raw_name))
    best = sorted(results, key=lambda r: -r[0])[:10]
    base = archive_name(name)
    write(base + ".rec", archive_bytes(best, final_lesson))
    write(base + ".sto", b"".join(history))

def main():
    os.makedirs(out, exist_ok=True)
    for f in os.listdir(out):
        os.remove(os.path.join(out, f))
    for pupil in PUPILS:
        make_pupil(*pupil)
    write("Pietro G.rec", b'90,"01/12/2026",2,8\r\n85,"30/11/2026",x,8\r\n' + b'0,"        ",0,0\r\n' * 8 + b"2\r\n0\r\n8\r\n0\r\n1\r\n1\r\n1\r\n")
    write("Rita Lon.rec", b"")
    names = [p[0] for p in PUPILS if p[0] != "Ospite"] + ["Pietro Gatti", "Rita Longo", "Lorenzo Serra", "Sofia Leone", "Matteo Bruno", ""]
    write("elenco.txt", "\r\n".join(names).encode("latin-1"))
    write("obiettivo.txt", "# Obiettivo del primo quadrimestre\nlezione: 8\nvelocità: 120\nentro: 22/12/2026\n".encode("utf-8"))

main()
