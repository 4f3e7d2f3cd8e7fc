#!/usr/bin/env python3
"""Checks the delivered lessons as a teacher reads them, beside the lesson tests of the suite:
no name spelt small before the capitals are taught, the first lessons free of near-copies,
room in every file for a teacher's own phrases, the rare keys and the accented letters
reviewed to the end, real questions once the Shift brings the question mark, and no phrase
given twice once capitals and punctuation are set aside.

    scripts/lesson_checks.py [folder]    # the folder of LIV01.FRA .. LIV28.FRA, data/ unless told

Prints each problem on a line of its own and ends with status 1 when there is one.
"""

import difflib
import subprocess
import sys
from pathlib import Path

LESSON_COUNT = 28
LAST_LETTER_LESSON = 25  # capitals come with the Shifts, lessons 26 and 27
MOST_PHRASES = 36  # a file holds 40: room for a teacher's own
SIMILAR = 0.8
MOST_NEAR_COPIES = {1: 20, 2: 12, 3: 12, 4: 6}  # five to eight letters force a few
FIRST_REVIEW_LESSON = 18
RARE_LETTERS = "qzvbh"
LEAST_RARE_LETTER_PHRASES = 3
# Each accented letter and the lesson that teaches it (é is the Shift of è).
ACCENT_LESSONS = {"ò": 18, "à": 19, "ù": 20, "è": 21, "ì": 22, "é": 27}
LEAST_ACCENT_PHRASES = 4
QUESTION_LESSONS = (27, 28)  # the question mark is the left Shift's, lesson 27
LEAST_QUESTIONS = 4

Course = list  # lesson n at n - 1: its phrases, as text


def read_course(folder):
    course = []
    for lesson in range(1, LESSON_COUNT + 1):
        text = (Path(folder) / f"LIV{lesson:02d}.FRA").read_bytes().decode("cp437")
        course.append([line[1:-1] for line in text.split("\r\n") if line])
    return course


def where(lesson, phrase=None):
    return f"lesson {lesson}" + ("" if phrase is None else f', phrase "{phrase}"')


def words_of(phrase):
    """The words as the dictionary looks them up: an elided word keeps its apostrophe
    ("dell'" and "acqua"), the marks after a word are left out."""
    words = []
    for word in phrase.split():
        word = word.rstrip(",.?")
        pieces = word.split("'")
        words += [piece + "'" for piece in pieces[:-1]]
        if pieces[-1]:
            words.append(pieces[-1])
    return words


def words_the_dictionary_takes(words):
    """The words hunspell-it takes, asked one a line in its pipe mode."""
    asked = sorted(set(words))
    answer = subprocess.run(
        ["hunspell", "-d", "it_IT", "-i", "UTF-8", "-a"],
        input="".join(f"^{word}\n" for word in asked), capture_output=True, text=True,
        encoding="utf-8", check=True)
    taken, word, rejected = set(), 0, False
    for line in answer.stdout.splitlines()[1:]:  # after hunspell's name and version
        if line:
            rejected = rejected or line[0] in "&#?"
            continue
        if not rejected:
            taken.add(asked[word])
        word, rejected = word + 1, False
    if word != len(asked):
        raise RuntimeError(f"hunspell answered for {word} of {len(asked)} words")
    return taken


def capital_only_problems(course):
    """A word the dictionary takes only with a capital is a name: before the capitals are
    taught a lesson says la nonna, il cugino instead."""
    words = {word for phrases in course[:LAST_LETTER_LESSON] for phrase in phrases
             for word in words_of(phrase) if word[:1].islower()}
    capitalised = {word: word[0].upper() + word[1:] for word in words}
    taken = words_the_dictionary_takes(words | set(capitalised.values()))
    problems = []
    for lesson, phrases in enumerate(course[:LAST_LETTER_LESSON], start=1):
        for phrase in phrases:
            for word in words_of(phrase):
                if word in capitalised and word not in taken and capitalised[word] in taken:
                    problems.append(f'{where(lesson, phrase)}: "{word}" is a name, '
                                    f'"{capitalised[word]}", before the capitals are taught')
    return problems


def near_copies(phrases):
    """Pairs of phrases with a similarity of 0.8 or more, or one inside the other."""
    pairs = []
    for first in range(len(phrases)):
        for second in range(first + 1, len(phrases)):
            a, b = phrases[first], phrases[second]
            if a in b or b in a or difflib.SequenceMatcher(None, a, b).ratio() >= SIMILAR:
                pairs.append((a, b))
    return pairs


def near_copy_problems(course):
    problems = []
    for lesson, most in MOST_NEAR_COPIES.items():
        pairs = near_copies(course[lesson - 1])
        if len(pairs) > most:
            problems.append(f"{where(lesson)}: {len(pairs)} pairs of near-copies, more than "
                            f"{most}: " + "; ".join(f'"{a}" ~ "{b}"' for a, b in pairs))
    return problems


def room_problems(course):
    return [f"{where(lesson)}: {len(phrases)} phrases, more than {MOST_PHRASES}"
            for lesson, phrases in enumerate(course, start=1) if len(phrases) > MOST_PHRASES]


def phrases_holding(phrases, letter):
    return sum(letter in phrase for phrase in phrases)


def review_problems(course):
    problems = []
    for lesson in range(FIRST_REVIEW_LESSON, len(course) + 1):
        phrases = course[lesson - 1]
        for letter in RARE_LETTERS:  # a key: its capital reviews it too
            count = phrases_holding([phrase.lower() for phrase in phrases], letter)
            if count < LEAST_RARE_LETTER_PHRASES:
                problems.append(f"{where(lesson)}: '{letter}' in {count} phrases, fewer than "
                                f"{LEAST_RARE_LETTER_PHRASES}")
        for letter, taught in ACCENT_LESSONS.items():
            count = phrases_holding(phrases, letter)
            if lesson > taught and count < LEAST_ACCENT_PHRASES:
                problems.append(f"{where(lesson)}: '{letter}' in {count} phrases, fewer than "
                                f"{LEAST_ACCENT_PHRASES}")
    return problems


def question_problems(course):
    problems = []
    for lesson in QUESTION_LESSONS:
        if lesson <= len(course):
            count = phrases_holding(course[lesson - 1], "?")
            if count < LEAST_QUESTIONS:
                problems.append(f"{where(lesson)}: {count} questions with '?', fewer than "
                                f"{LEAST_QUESTIONS}")
    return problems


def bare(phrase):
    """The phrase with capitals and punctuation set aside."""
    letters = "".join(c if c.isalpha() or c == " " else " " for c in phrase.lower())
    return " ".join(letters.split())


def repeated_phrase_problems(course):
    problems, first_seen = [], {}
    for lesson, phrases in enumerate(course, start=1):
        for phrase in phrases:
            earlier = first_seen.setdefault(bare(phrase), (lesson, phrase))
            if earlier != (lesson, phrase):
                problems.append(f"{where(lesson, phrase)}: the same as {where(*earlier)}")
    return problems


CHECKS = (capital_only_problems, near_copy_problems, room_problems, review_problems,
          question_problems, repeated_phrase_problems)


def course_problems(course):
    return [problem for check in CHECKS for problem in check(course)]


def main(arguments):
    folder = arguments[0] if arguments else Path(__file__).resolve().parent.parent / "data"
    course = read_course(folder)
    problems = course_problems(course)
    for problem in problems:
        print(problem)
    phrases = sum(len(phrases) for phrases in course)
    print(f"{len(course)} lessons, {phrases} phrases: "
          + (f"{len(problems)} problems" if problems else "no problem"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
