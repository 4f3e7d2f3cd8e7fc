#!/usr/bin/env python3
"""The checks of scripts/lesson_checks.py, each shown to catch its fault on a small course."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import lesson_checks as checks  # noqa: E402


def course_of(lessons, phrases=("la sala", "fa la salsa")):
    return [list(phrases) for _ in range(lessons)]


# A lesson from 18 on that reviews every rare key and accented letter in enough phrases.
REVIEWING = ["Qui zio va bene ho", "quando zia vede babbo ha", "qua pizza vino bici hai",
             "può andrò però", "là già città papà", "più giù su", "è tè caffè sé",
             "sì lì così perché", "perché né poiché sé", "può là più è sì",
             "andrò già giù è lì", "però papà più caffè così", "perché? né? sé? poiché?"]


class NamesBeforeTheCapitals(unittest.TestCase):
    def test_a_name_spelt_small_is_found_in_the_letter_lessons_only(self):
        course = course_of(28)
        course[4] = ["sofia legge", "la nonna legge", "la giada verde"]
        course[25] = ["leo legge"]  # a capital can be typed from here: left to the dictionary
        self.assertEqual(checks.capital_only_problems(course), [
            'lesson 5, phrase "sofia legge": "sofia" is a name, "Sofia", before the capitals '
            'are taught'])

    def test_elided_words_are_looked_up_with_their_apostrophe(self):
        self.assertEqual(checks.words_of("Ho visto l'albero dell'orto, un po'. Vero?"),
                         ["Ho", "visto", "l'", "albero", "dell'", "orto", "un", "po'", "Vero"])


class NearCopies(unittest.TestCase):
    def test_similar_phrases_and_one_inside_another_count_as_pairs(self):
        self.assertEqual(checks.near_copies(["la sala", "alla sala", "la falla", "fa gol"]),
                         [("la sala", "alla sala"), ("la sala", "la falla")])

    def test_each_of_the_first_four_lessons_has_its_own_limit(self):
        course = course_of(28)
        course[3] = [f"fila {'i' * n}" for n in range(1, 5)]  # every one inside the next
        self.assertEqual(checks.near_copy_problems(course), [])
        course[3].append("fila iiiii")
        self.assertEqual(len(checks.near_copies(course[3])), 10)
        self.assertTrue(checks.near_copy_problems(course)[0].startswith(
            'lesson 4: 10 pairs of near-copies, more than 6: "fila i" ~ "fila ii"; '))


class RoomAndReview(unittest.TestCase):
    def test_a_lesson_leaves_room_for_four_phrases_of_the_teacher(self):
        course = course_of(28)
        course[6] = [f"frase {n}" for n in range(36)]
        self.assertEqual(checks.room_problems(course), [])
        course[6].append("una di troppo")
        self.assertEqual(checks.room_problems(course), ["lesson 7: 37 phrases, more than 36"])

    def test_the_rare_keys_and_the_accents_come_back_after_their_lesson(self):
        course = course_of(17) + [list(REVIEWING) for _ in range(11)]
        self.assertEqual(checks.review_problems(course), [])
        course[19] = [phrase.replace("z", "s").replace("ò", "o") for phrase in REVIEWING]
        course[20] = REVIEWING[:-1]  # é is reviewed from lesson 28 only
        course[27] = REVIEWING[:-1]
        self.assertEqual(checks.review_problems(course), [
            "lesson 20: 'z' in 0 phrases, fewer than 3",
            "lesson 20: 'ò' in 0 phrases, fewer than 4",
            "lesson 28: 'é' in 3 phrases, fewer than 4"])

    def test_the_shift_lessons_ask_questions(self):
        course = course_of(28)
        course[26] = ["Vieni?", "Dove?", "Quando? Domani.", "Chi? Io."]
        course[27] = ["Vieni?", "Dove? Qui.", "Quando. Domani.", "Chi? Io."]
        self.assertEqual(checks.question_problems(course),
                         ["lesson 28: 3 questions with '?', fewer than 4"])


class RepeatedPhrases(unittest.TestCase):
    def test_a_phrase_comes_back_with_capitals_or_marks_only(self):
        course = course_of(3)
        course[0] = ["la sala"]
        course[1] = ["la salsa"]
        course[2] = ["La sala.", "Fa, la salsa?", "fa la salsa"]
        self.assertEqual(checks.repeated_phrase_problems(course), [
            'lesson 3, phrase "La sala.": the same as lesson 1, phrase "la sala"',
            'lesson 3, phrase "fa la salsa": the same as lesson 3, phrase "Fa, la salsa?"'])


if __name__ == "__main__":
    unittest.main()
