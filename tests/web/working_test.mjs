// The working shown below a result (web/working.js) without a page: the steps in words and the
// picture's bars, from outcomes as the program hands them to the page.
//
//     node --test working_test.mjs
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { test } from "node:test";

const { workingOf } = createRequire(import.meta.url)("../../web/working.js");

// An outcome from its figures in the program's order: the four numbers read, the numbers tested,
// then (where there is a sum) the common denominator, the scaled numerators and the sum.
function outcome(figures) {
  const f = figures.split(" ");
  return {
    firstNumerator: f[0], firstDenominator: f[1], secondNumerator: f[2], secondDenominator: f[3],
    candidatesTested: f[4],
    sum: f.length > 5 ? { commonDenominator: f[5], firstScaledNumerator: f[6],
                          secondScaledNumerator: f[7], sumNumerator: f[8] } : null,
  };
}

test("the steps, as a teacher writes them", async (t) => {
  const rows = [
    { name: "a short count, every number listed", figures: "1 2 1 3 4 6 3 2 5",
      steps: ["Le frazioni: 1/2 e 1/3.",
              "Si conta dal denominatore più grande, 3, finché un numero è divisibile sia per 2 " +
              "sia per 3: 3, 4, 5, 6 (4 numeri provati).",
              "Il denominatore comune è 6.",
              "1/2 = 3/6, perché 6 : 2 = 3 e 1 × 3 = 3.",
              "1/3 = 2/6, perché 6 : 3 = 2 e 1 × 2 = 2.",
              "La somma: 3/6 + 2/6 = (3 + 2)/6 = 5/6."] },
    { name: "equal denominators: no count", figures: "1 4 1 4 0 4 1 1 2",
      steps: ["Le frazioni: 1/4 e 1/4.",
              "I denominatori sono uguali: il denominatore comune è 4, senza contare.",
              "1/4 = 1/4, perché 4 : 4 = 1 e 1 × 1 = 1.",
              "1/4 = 1/4, perché 4 : 4 = 1 e 1 × 1 = 1.",
              "La somma: 1/4 + 1/4 = (1 + 1)/4 = 2/4."] },
    { name: "one denominator divides the other: one number tested", figures: "1 2 1 4 1 4 2 1 3",
      includes: ["Si conta dal denominatore più grande, 4, finché un numero è divisibile sia per 2 " +
                 "sia per 4: 4 (1 numero provato).", "1/4 = 1/4, perché 4 : 4 = 1 e 1 × 1 = 1."] },
    { name: "a long count: the first three and the last",
      figures: "1 46327 1 46337 2146607863 2146654199 46337 46327 92664",
      includes: ["Si conta dal denominatore più grande, 46337, finché un numero è divisibile sia " +
                 "per 46327 sia per 46337: 46337, 46338, 46339, …, 2146654199 (2146607863 numeri " +
                 "provati).",
                 "La somma: 46337/2146654199 + 46327/2146654199 = (46337 + 46327)/2146654199 = " +
                 "92664/2146654199."] },
    { name: "negative and improper fractions, with minus signs", figures: "-7 3 5 2 4 6 -14 15 1",
      includes: ["Le frazioni: −7/3 e 5/2.", "−7/3 = −14/6, perché 6 : 3 = 2 e −7 × 2 = −14.",
                 "La somma: −14/6 + 15/6 = (−14 + 15)/6 = 1/6."] },
    { name: "a negative second term in brackets", figures: "3 4 -1 6 9 12 9 -2 7",
      includes: ["La somma: 9/12 + (−2/12) = (9 + (−2))/12 = 7/12."] },
    { name: "figures beyond 2^53, to the last digit",
      figures: "-2147483648 1 -2147483648 2147483647 1 2147483647 -4611686016279904256 " +
               "-2147483648 -4611686018427387904",
      includes: ["−2147483648/1 = −4611686016279904256/2147483647, perché 2147483647 : 1 = " +
                 "2147483647 e −2147483648 × 2147483647 = −4611686016279904256.",
                 "La somma: −4611686016279904256/2147483647 + (−2147483648/2147483647) = " +
                 "(−4611686016279904256 + (−2147483648))/2147483647 = " +
                 "−4611686018427387904/2147483647."] },
    { name: "the common denominator past the limit: the count stops, and there is no sum",
      figures: "1 46341 1 46343 2147437305",
      steps: ["Le frazioni: 1/46341 e 1/46343.",
              "Si conta dal denominatore più grande, 46343, finché un numero è divisibile sia per " +
              "46341 sia per 46343: 46343, 46344, 46345, …, 2147483647 (2147437305 numeri " +
              "provati).",
              "Il conteggio si ferma a 2147483647, il numero intero più grande che il programma " +
              "può usare (32 bit): fin lì nessun numero è divisibile per entrambi i denominatori, " +
              "quindi non c'è un denominatore comune, né una somma."] },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const { steps } = workingOf(outcome(row.figures));
      if (row.steps) {
        assert.deepEqual(steps, row.steps);
      }
      for (const step of row.includes ?? []) {
        assert.ok(steps.includes(step), `no step ${step}\nin:\n${steps.join("\n")}`);
      }
    });
  }
});

test("the count: listed whole up to six numbers, beyond that its first three and its last", async (t) => {
  // What each step that counts lists of the numbers tested.
  const rows = [
    { name: "six numbers, from 5 to 10", figures: "1 2 1 5 6 10 5 2 7",
      listed: "5, 6, 7, 8, 9, 10", notListed: "5, 6, 7, \u2026" },
    { name: "seven numbers, from 6 to 12", figures: "1 4 1 6 7 12 3 2 5",
      listed: "6, 7, 8, \u2026, 12", notListed: "6, 7, 8, 9, 10, 11, 12" },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const { steps } = workingOf(outcome(row.figures));
      assert.ok(steps.some((step) => step.includes(row.listed)), `${row.listed} not in:\n${steps.join("\n")}`);
      assert.ok(!steps.some((step) => step.includes(row.notListed)), steps.join("\n"));
    });
  }
});

test("the summary says whether there is a result to explain", () => {
  assert.equal(workingOf(outcome("1 2 1 3 4 6 3 2 5")).summary, "Come si arriva al risultato");
  assert.equal(workingOf(outcome("1 46341 1 46343 2147437305")).summary,
               "Perché non c'è un risultato");
});

test("the picture: its bars where the parts can be seen, none elsewhere", async (t) => {
  // Each row of the picture as its bars: label, wholes, parts, parts marked, negative.
  const bars = (picture) => picture?.map((row) => row.bars.map(
    ({ label, wholes, parts, marked, negative }) => [label, wholes, parts, marked, negative]));
  const rows = [
    { name: "proper fractions: their parts, the common parts, the sum",
      figures: "1 2 1 3 4 6 3 2 5",
      bars: [[["1/2", 1, 2, 1, false], ["1/3", 1, 3, 1, false]],
             [["3/6", 1, 6, 3, false], ["2/6", 1, 6, 2, false]],
             [["5/6", 1, 6, 5, false]]] },
    { name: "improper and negative: wholes side by side, negative parts marked so",
      figures: "-7 3 5 2 4 6 -14 15 1",
      bars: [[["−7/3", 3, 3, 7, true], ["5/2", 3, 2, 5, false]],
             [["−14/6", 3, 6, 14, true], ["15/6", 3, 6, 15, false]],
             [["1/6", 1, 6, 1, false]]] },
    { name: "equal denominators: not drawn twice", figures: "1 4 1 4 0 4 1 1 2",
      bars: [[["1/4", 1, 4, 1, false], ["1/4", 1, 4, 1, false]], [["2/4", 1, 4, 2, false]]] },
    { name: "a zero numerator: nothing marked", figures: "0 5 0 1 1 5 0 0 0",
      bars: [[["0/5", 1, 5, 0, false], ["0/1", 1, 1, 0, false]],
             [["0/5", 1, 5, 0, false], ["0/5", 1, 5, 0, false]], [["0/5", 1, 5, 0, false]]] },
    { name: "a sum of more than 3 wholes", figures: "3 1 1 24 24 24 72 1 73", bars: null },
    { name: "24 parts and 3 wholes exactly", figures: "2 1 24 24 24 24 48 24 72",
      bars: [[["2/1", 2, 1, 2, false], ["24/24", 1, 24, 24, false]],
             [["48/24", 2, 24, 48, false], ["24/24", 1, 24, 24, false]],
             [["72/24", 3, 24, 72, false]]] },
    { name: "more than 24 parts", figures: "1 5 1 7 29 35 7 5 12", bars: null },
    { name: "25 parts, one more than is drawn", figures: "1 5 1 25 1 25 5 1 6", bars: null },
    { name: "wholes of one part each", figures: "2 1 1 1 0 1 2 1 3",
      bars: [[["2/1", 2, 1, 2, false], ["1/1", 1, 1, 1, false]], [["3/1", 3, 1, 3, false]]] },
    { name: "a fraction of more than 3 wholes", figures: "7 2 1 3 4 6 21 2 23", bars: null },
    { name: "no sum", figures: "1 46341 1 46343 2147437305", bars: null },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      assert.deepEqual(bars(workingOf(outcome(row.figures)).picture) ?? null, row.bars);
    });
  }
});

test("each row of the picture has its caption: the fractions, the common denominator, the sum", async (t) => {
  const rows = [
    { name: "different denominators", figures: "1 2 1 3 4 6 3 2 5",
      captions: ["Le frazioni", "Con il denominatore comune, 6", "La somma"] },
    { name: "equal denominators", figures: "1 4 1 4 0 4 1 1 2", captions: ["Le frazioni", "La somma"] },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      assert.deepEqual(workingOf(outcome(row.figures)).picture.map(({ caption }) => caption),
                       row.captions);
    });
  }
});

test("each bar says in words what it shows", () => {
  const [own] = workingOf(outcome("-7 3 1 2 4 6 -14 3 -11")).picture;
  assert.deepEqual(own.bars.map((bar) => bar.description),
                   ["3 barre, ciascuna divisa in 3 parti, 7 tratteggiate, perché negative",
                    "una barra divisa in 2 parti, 1 colorata"]);
  const [whole] = workingOf(outcome("-1 1 0 1 0 1 -1 0 -1")).picture;
  assert.deepEqual(whole.bars.map((bar) => bar.description),
                   ["una barra intera, 1 tratteggiata, perché negativa",
                    "una barra intera, nessuna colorata"]);
  const [wholes] = workingOf(outcome("2 1 1 1 0 1 2 1 3")).picture;
  assert.deepEqual(wholes.bars.map((bar) => bar.description),
                   ["2 barre, intere, 2 colorate", "una barra intera, 1 colorata"]);
});
