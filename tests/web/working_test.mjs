// The working shown below a result (web/working.js) without a page: the steps in words and the
// picture's bars, from outcomes as the program hands them to the page; and every claim of the
// steps checked against exact arithmetic.
//
//     node --test working_test.mjs
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { test } from "node:test";

const { outcomeOfRecord: outcome, workingOf } =
  createRequire(import.meta.url)("../../web/working.js");

const LIMIT = 2147483647n;

// An outcome is read from its figures as the page reads the program's record: the four numbers
// read, the numbers tested, then (where there is a sum) the common denominator, the scaled
// numerators and the sum.

const gcd = (a, b) => (b === 0n ? (a < 0n ? -a : a) : gcd(b, a % b));

// The outcome that the program hands over for four numbers, worked out here exactly: the least
// common multiple, and how many numbers a search from the larger denominator tests to find it.
function outcomeOf(numbers) {
  const [a, b, c, d] = numbers.split(" ").map(BigInt);
  const larger = b > d ? b : d;
  const common = (b * d) / gcd(b, d);
  const fits = common <= LIMIT;
  const tested = b === d ? 0n : (fits ? common : LIMIT) - larger + 1n;
  const sum = fits ? [common, a * (common / b), c * (common / d)] : [];
  return outcome([a, b, c, d, tested, ...sum, ...(fits ? [sum[1] + sum[2]] : [])].join(" "));
}

// A step as it reads, the no-break spaces as spaces.
const read = (step) => step.replace(/[\u00a0\u202f]/g, " ");

test("the steps, as a teacher writes them", async (t) => {
  const rows = [
    { name: "a short count, every number listed", numbers: "1 2 1 3",
      steps: ["Le frazioni: 1/2 e 1/3.",
              "Il programma conta a partire dal denominatore più grande, 3, finché non trova un " +
              "numero divisibile sia per 2 sia per 3: 3, 4, 5, 6 (4 numeri provati).",
              "Sul quaderno basta provare i multipli di 3, il denominatore più grande: 3, 6.",
              "Il denominatore comune è il minimo comune multiplo: m.c.m.(2, 3) = 6. Ogni " +
              "frazione diventa una frazione equivalente con denominatore 6.",
              "1/2 = 3/6, perché 6 : 2 = 3 e 1 × 3 = 3.",
              "1/3 = 2/6, perché 6 : 3 = 2 e 1 × 2 = 2.",
              "La somma: 3/6 + 2/6 = (3 + 2)/6 = 5/6."] },
    { name: "equal denominators: said once, nothing searched or rewritten; the sum reduced",
      numbers: "1 4 1 4",
      steps: ["Le frazioni: 1/4 e 1/4.",
              "I denominatori sono uguali: il denominatore comune è 4, e non serve cercarlo né " +
              "riscrivere le frazioni.",
              "La somma: 1/4 + 1/4 = (1 + 1)/4 = 2/4.",
              "Ridotta ai minimi termini: 2/4 = 1/2, perché M.C.D.(2, 4) = 2, 2 : 2 = 1 e " +
              "4 : 2 = 2. Il programma scrive la somma senza ridurla."] },
    { name: "one denominator divides the other: one number tested, one fraction as it is",
      numbers: "1 6 1 3",
      steps: ["Le frazioni: 1/6 e 1/3.",
              "Il programma conta a partire dal denominatore più grande, 6, che è già divisibile " +
              "per 3 (1 numero provato).",
              "Il denominatore comune è il minimo comune multiplo: m.c.m.(6, 3) = 6. Ogni " +
              "frazione diventa una frazione equivalente con denominatore 6.",
              "1/6 ha già denominatore 6.",
              "1/3 = 2/6, perché 6 : 3 = 2 e 1 × 2 = 2.",
              "La somma: 1/6 + 2/6 = (1 + 2)/6 = 3/6.",
              "Ridotta ai minimi termini: 3/6 = 1/2, perché M.C.D.(3, 6) = 3, 3 : 3 = 1 e " +
              "6 : 3 = 2. Il programma scrive la somma senza ridurla."] },
    { name: "counts of 6 and 7 numbers, multiples of 6 and 7", numbers: "1 5 1 6",
      includes: ["Il programma conta a partire dal denominatore più grande, 6, finché non trova " +
                 "un numero divisibile sia per 5 sia per 6: 6, 7, 8, …, 30 (25 numeri provati).",
                 "Sul quaderno basta provare i multipli di 6, il denominatore più grande: 6, 12, " +
                 "18, 24, 30."] },
    { name: "a count of 6 numbers listed whole", numbers: "1 2 1 5",
      includes: ["Il programma conta a partire dal denominatore più grande, 5, finché non trova " +
                 "un numero divisibile sia per 2 sia per 5: 5, 6, 7, 8, 9, 10 (6 numeri " +
                 "provati)."] },
    { name: "a count of 7 numbers and 7 multiples, shortened", numbers: "1 7 1 8",
      includes: ["Sul quaderno basta provare i multipli di 8, il denominatore più grande: 8, 16, " +
                 "24, …, 56 (7 multipli)."] },
    { name: "3/4 + 1/6", numbers: "3 4 1 6",
      includes: ["Il programma conta a partire dal denominatore più grande, 6, finché non trova " +
                 "un numero divisibile sia per 4 sia per 6: 6, 7, 8, …, 12 (7 numeri provati).",
                 "Sul quaderno basta provare i multipli di 6, il denominatore più grande: 6, 12.",
                 "3/4 = 9/12, perché 12 : 4 = 3 e 3 × 3 = 9."] },
    { name: "a long count, long figures grouped in threes", numbers: "1 46327 1 46337",
      includes: ["Le frazioni: 1/46 327 e 1/46 337.",
                 "Il programma conta a partire dal denominatore più grande, 46 337, finché non " +
                 "trova un numero divisibile sia per 46 327 sia per 46 337: 46 337, 46 338, " +
                 "46 339, …, 2 146 654 199 (2 146 607 863 numeri provati).",
                 "Sul quaderno basta provare i multipli di 46 337, il denominatore più grande: " +
                 "46 337, 92 674, 139 011, …, 2 146 654 199 (46 327 multipli).",
                 "La somma: 46 337/2 146 654 199 + 46 327/2 146 654 199 = " +
                 "(46 337 + 46 327)/2 146 654 199 = 92 664/2 146 654 199."] },
    { name: "negative factors in brackets, with minus signs", numbers: "-7 3 5 2",
      includes: ["Le frazioni: −7/3 e 5/2.", "−7/3 = −14/6, perché 6 : 3 = 2 e (−7) × 2 = −14.",
                 "La somma: −14/6 + 15/6 = (−14 + 15)/6 = 1/6."] },
    { name: "a negative second term taken away", numbers: "3 4 -1 6",
      includes: ["La somma: 9/12 + (−2/12) = (9 − 2)/12 = 7/12."] },
    { name: "a negative sum reduced keeps its sign", numbers: "-3 4 1 4",
      includes: ["Ridotta ai minimi termini: −2/4 = −1/2, perché M.C.D.(2, 4) = 2, (−2) : 2 = −1 " +
                 "e 4 : 2 = 2. Il programma scrive la somma senza ridurla."] },
    { name: "a sum that is a whole number", numbers: "5 2 -1 2",
      includes: ["Ridotta ai minimi termini: 4/2 = 2, perché M.C.D.(4, 2) = 2, 4 : 2 = 2 e " +
                 "2 : 2 = 1. Il programma scrive la somma senza ridurla."] },
    { name: "a sum of nothing", numbers: "0 5 0 7",
      includes: ["0/35 = 0: una frazione con numeratore 0 vale 0. Il programma scrive la somma " +
                 "senza ridurla."] },
    { name: "a sum over 1", numbers: "2 1 3 1", includes: ["5/1 = 5."] },
    { name: "a sum already in lowest terms: no step more", numbers: "1 2 1 3",
      last: "La somma: 3/6 + 2/6 = (3 + 2)/6 = 5/6." },
    { name: "figures beyond 2^53, to the last digit",
      numbers: "-2147483648 1 -2147483648 2147483647",
      includes: ["−2 147 483 648/1 = −4 611 686 016 279 904 256/2 147 483 647, perché " +
                 "2 147 483 647 : 1 = 2 147 483 647 e (−2 147 483 648) × 2 147 483 647 = " +
                 "−4 611 686 016 279 904 256.",
                 "La somma: −4 611 686 016 279 904 256/2 147 483 647 + " +
                 "(−2 147 483 648/2 147 483 647) = (−4 611 686 016 279 904 256 − 2 147 483 648)/" +
                 "2 147 483 647 = −4 611 686 018 427 387 904/2 147 483 647."] },
    { name: "the common denominator past the limit: it exists, and the program cannot use it",
      numbers: "1 46341 1 46343",
      steps: ["Le frazioni: 1/46 341 e 1/46 343.",
              "Il programma conta a partire dal denominatore più grande, 46 343, finché non " +
              "trova un numero divisibile sia per 46 341 sia per 46 343: 46 343, 46 344, 46 345, " +
              "…, 2 147 483 647 (2 147 437 305 numeri provati).",
              "Il conteggio si ferma a 2 147 483 647, il numero intero più grande che il " +
              "programma può usare (32 bit): fino a quel numero nessuno è divisibile per " +
              "entrambi i denominatori.",
              "Il denominatore comune esiste: m.c.m.(46 341, 46 343) = 2 147 580 963, più grande " +
              "di 2 147 483 647, e il programma non può calcolare la somma."] },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const steps = workingOf(outcomeOf(row.numbers)).steps.map(read);
      if (row.steps) {
        assert.deepEqual(steps, row.steps);
      }
      for (const step of row.includes ?? []) {
        assert.ok(steps.includes(step), `no step ${step}\nin:\n${steps.join("\n")}`);
      }
      if (row.last) {
        assert.equal(steps.at(-1), row.last);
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

test("the summary says whether the program gives the result", () => {
  assert.equal(workingOf(outcomeOf("1 2 1 3")).summary, "Come si arriva al risultato");
  assert.equal(workingOf(outcomeOf("1 46341 1 46343")).summary,
               "Perché il programma non dà il risultato");
});

// Outcomes for every kind of step: short and long counts, equal denominators and one dividing the
// other, signs, zero, sums that reduce, that are whole and that do not reduce, the extremes of
// 32 bits, and common denominators past the limit, one of them after a single number tested.
const OUTCOMES = ["1 2 1 3", "1 4 1 4", "1 6 1 3", "3 4 1 6", "1 2 1 5", "1 7 1 8", "1 8 1 7",
                  "-7 3 5 2", "3 4 -1 6", "-3 4 1 4", "5 2 -1 2", "0 5 0 7", "2 1 3 1", "1 1 1 3",
                  "-5 6 -7 10", "12 18 -8 12", "7 1 1 1", "1 46327 1 46337",
                  "-2147483648 1 -2147483648 2147483647", "2147483647 2147483646 2147483647 2",
                  "1 46341 1 46343", "1 65536 1 65537", "1 92682 1 92686", "1 2 1 2147483647",
                  "-1 46337 0 46349"];

// Exact arithmetic over the working's formulas: a number, a fraction of two, brackets, + − × :,
// m.c.m.( , ) and M.C.D.( , ), each side of an "=" a value.
function tokens(text) {
  // A division's colon stands between no-break spaces; any other colon is the sentence's.
  const divided = text.replace(/\u00a0:\u00a0/g, " ÷ ");
  const pattern = /m\.c\.m\.|M\.C\.D\.|\d+(?:\u202f\d{3})*|[−+×÷/()=,]|[^\s\d−+×÷/()=,]+/gu;
  return Array.from(divided.matchAll(pattern), (match) =>
    /^\d/.test(match[0]) ? { number: BigInt(match[0].replace(/\u202f/g, "")) }
      : { word: match[0] });
}

// A value as a fraction of BigInts, its denominator positive.
const value = (top, bottom = 1n) => (bottom < 0n ? { top: -top, bottom: -bottom }
  : { top, bottom });
const same = (x, y) => x.top * y.bottom === y.top * x.bottom;

// Parses an expression at tokens[at]: its value and where it ends, or null where none starts.
function expression(list, at) {
  const term = (i) => {
    const first = factor(i);
    if (!first) {
      return null;
    }
    let [result, next] = first;
    while (["×", "÷", "/"].includes(list[next]?.word)) {
      const right = factor(next + 1);
      if (!right) {
        return null;
      }
      const [{ top, bottom }, after] = right;
      result = list[next].word === "×" ? value(result.top * top, result.bottom * bottom)
        : value(result.top * bottom, result.bottom * top);
      next = after;
    }
    return [result, next];
  };
  const factor = (i) => {
    const token = list[i];
    if (token?.number !== undefined) {
      return [value(token.number), i + 1];
    }
    if (token?.word === "−") {
      const inner = factor(i + 1);
      return inner && [value(-inner[0].top, inner[0].bottom), inner[1]];
    }
    if (token?.word === "(") {
      const inner = sum(i + 1);
      return inner && list[inner[1]]?.word === ")" ? [inner[0], inner[1] + 1] : null;
    }
    if (token?.word === "m.c.m." || token?.word === "M.C.D.") {
      const [open, a, comma, b, close] = list.slice(i + 1, i + 6);
      if (open?.word !== "(" || comma?.word !== "," || close?.word !== ")") {
        return null;
      }
      const divisor = gcd(a.number, b.number);
      return [value(token.word === "M.C.D." ? divisor : (a.number * b.number) / divisor), i + 6];
    }
    return null;
  };
  const sum = (i) => {
    const first = term(i);
    if (!first) {
      return null;
    }
    let [result, next] = first;
    while (list[next]?.word === "+" || list[next]?.word === "−") {
      const right = term(next + 1);
      if (!right) {
        return null;
      }
      const sign = list[next].word === "+" ? 1n : -1n;
      result = value(result.top * right[0].bottom + sign * right[0].top * result.bottom,
                     result.bottom * right[0].bottom);
      next = right[1];
    }
    return [result, next];
  };
  return sum(at);
}

// Every chain of equalities in `text`, each side's value, and how many "=" the text has.
function chains(text) {
  const list = tokens(text);
  const found = [];
  for (let i = 0; i < list.length; ++i) {
    if (list[i - 1]?.word === "=" || (list[i - 1] && expression(list, i - 1)?.[1] > i)) {
      continue; // a part of an expression that begins before it
    }
    const first = expression(list, i);
    if (!first || list[first[1]]?.word !== "=") {
      continue;
    }
    const sides = [first[0]];
    let next = first[1];
    while (list[next]?.word === "=") {
      const side = expression(list, next + 1);
      assert.ok(side, `nothing after an "=" in ${read(text)}`);
      sides.push(side[0]);
      next = side[1];
    }
    found.push(sides);
    i = next - 1;
  }
  return { found, equals: list.filter((token) => token.word === "=").length };
}

const numbersIn = (text) => tokens(text).filter((token) => token.number !== undefined)
  .map((token) => token.number);

test("every claim of the working is true, checked against exact arithmetic", async (t) => {
  for (const numbers of OUTCOMES) {
    await t.test(numbers, () => {
      const given = outcomeOf(numbers);
      const { steps } = workingOf(given);
      const [a, b, c, d] = numbers.split(" ").map(BigInt);
      const common = (b * d) / gcd(b, d);
      const larger = b > d ? b : d;
      const all = steps.join("\n");
      // Each equation true, every "=" in one of them.
      for (const step of steps) {
        const { found, equals } = chains(step);
        assert.equal(found.reduce((n, sides) => n + sides.length - 1, 0), equals,
                     `an "=" outside any formula read: ${read(step)}`);
        for (const sides of found) {
          assert.ok(sides.every((side) => same(side, sides[0])), `false: ${read(step)}`);
        }
      }
      assert.deepEqual(numbersIn(steps[0]), [a, b, c, d].map((n) => (n < 0n ? -n : n)));
      // The count: from the larger denominator, one number after another, to the common
      // denominator or the limit, and as many as tested.
      const count = steps.find((step) => step.startsWith("Il programma conta"));
      const tested = BigInt(given.candidatesTested);
      if (b === d) {
        assert.equal(count, undefined);
        assert.deepEqual(numbersIn(steps[1]), [b]);
      } else if (/già divisibile per/.test(count)) {
        const [from, smaller, shown] = numbersIn(count);
        assert.deepEqual([from, shown, tested], [larger, 1n, 1n]);
        assert.equal(larger % smaller, 0n);
      } else {
        const [from, ...rest] = numbersIn(count.replace(/sia per .* sia per [^:]*:/, ":"));
        const list = rest.slice(0, -1);
        assert.equal(from, larger);
        assert.equal(rest.at(-1), tested, "the count of numbers tested");
        assert.equal(list.at(-1), common <= LIMIT ? common : LIMIT);
        assert.equal(list.length, tested <= 6n ? Number(tested) : 4, read(count));
        assert.ok(list.slice(0, -1).every((n, i) => n === larger + BigInt(i)), read(count));
      }
      // The multiples of the larger denominator, up to the common one.
      const multiples = steps.find((step) => step.startsWith("Sul quaderno"));
      if (multiples) {
        const [of, ...rest] = numbersIn(multiples);
        assert.equal(of, larger);
        const k = common / larger;
        const list = k > 6n ? rest.slice(0, -1) : rest;
        assert.ok(list.every((n, i) => n === (i === list.length - 1 ? common
          : larger * BigInt(i + 1))), read(multiples));
        assert.equal(k > 6n ? rest.at(-1) : BigInt(list.length), k);
      } else {
        assert.ok(b === d || common > LIMIT || common === larger, "no multiples: " + all);
      }
      // Past the limit: the common multiple exists, and is larger than the limit.
      if (common > LIMIT) {
        assert.ok(!given.sum);
        assert.match(read(all), /il programma non può calcolare la somma/);
        assert.equal(numbersIn(steps.at(-1)).at(-1), LIMIT);
        assert.equal(chains(steps.at(-1)).found[0].at(-1).top, common);
        return;
      }
      // A fraction left as it is has the common denominator already.
      for (const step of steps.filter((s) => s.includes("ha già denominatore"))) {
        const [, denominator, over] = numbersIn(step);
        assert.equal(denominator, common);
        assert.equal(over, common);
      }
      // The sum as the program wrote it, to the last digit, and the same in lowest terms where
      // it reduces (or is a whole number).
      const sum = given.sum;
      const S = BigInt(sum.sumNumerator);
      const summed = steps.find((step) => step.startsWith("La somma:"));
      assert.deepEqual(chains(summed).found[0].at(-1), value(S, common));
      const last = steps.at(-1);
      const reduces = common === 1n || S === 0n || gcd(S, common) > 1n;
      assert.equal(last !== summed, reduces, read(last));
      if (reduces) {
        const lowest = chains(last).found[0].at(-1);
        assert.ok(same(lowest, value(S, common)));
        assert.equal(gcd(lowest.top, lowest.bottom), 1n, `not in lowest terms: ${read(last)}`);
      }
    });
  }
});

test("a formula is never cut: a line may break between words, before an \"=\" and after the " +
     "\"+\" of two fractions", async (t) => {
  // Where a line may break: at the plain spaces only. Never after an operator or before one,
  // but for the "=" of a chain, which may start a line, and the "+" between the fractions of the
  // sum, which may end one.
  for (const numbers of OUTCOMES) {
    await t.test(numbers, () => {
      for (const step of workingOf(outcomeOf(numbers)).steps) {
        for (const [i] of Array.from(step.matchAll(/ /g), (match) => [match.index])) {
          const before = step.slice(Math.max(0, i - 2), i);
          const after = step.slice(i + 1, i + 3);
          const fractionsAdded = step.startsWith("La somma:") && !step.slice(0, i).includes("=") &&
            /\d\u00a0\+$/.test(step.slice(0, i)) && /^[(\d−]/.test(after);
          assert.ok(fractionsAdded ||
                    (!/[×+−=(]$|\u00a0:$/.test(before) && !/^([×:+/)]|−\u00a0)/.test(after)),
                    `a break inside a formula at «${step.slice(i - 10, i)}|` +
                    `${step.slice(i + 1, i + 10)}»`);
        }
      }
    });
  }
  // Within one piece between breaks: each product, quotient, fraction and bracket whole, and an
  // "=" with what follows it; a chain may break before its "=".
  const pieces = (numbers) => workingOf(outcomeOf(numbers)).steps
    .flatMap((step) => step.split(" ")).map(read);
  const rows = [
    { numbers: "-7 3 5 2",
      whole: ["(−7) × 2", "6 : 3", "= −14/6,", "(−14 + 15)/6", "m.c.m.(3, 2)"] },
    { numbers: "3 4 -1 6", whole: ["9/12 +", "(−2/12)", "(9 − 2)/12"] },
    { numbers: "1 4 1 4", whole: ["M.C.D.(2, 4)", "1/4 +", "= 1/2,"] },
    { numbers: "-2147483648 1 -2147483648 2147483647",
      whole: ["−4 611 686 016 279 904 256/2 147 483 647", "(−2 147 483 648) × 2 147 483 647"] },
  ];
  for (const { numbers, whole } of rows) {
    const found = pieces(numbers);
    for (const formula of whole) {
      assert.ok(found.some((piece) => piece.includes(formula)),
                `${formula} cut: ${found.join(" | ")}`);
    }
  }
  assert.ok(!pieces("1 2 1 3").some((piece) => piece.includes("1/2 = 3/6")), "no break before =");
});

test("figures of five digits or more grouped in threes, with a narrow no-break space", () => {
  const [fractions] = workingOf(outcomeOf("1 9999 1 10000")).steps;
  assert.equal(fractions, "Le frazioni: 1/9999 e 1/10\u202f000.");
  const [, count] = workingOf(outcomeOf("1 46341 1 46343")).steps;
  assert.match(count, /\(2\u202f147\u202f437\u202f305\u00a0numeri provati\)/);
});

test("the picture: its bars where the parts can be seen, none elsewhere", async (t) => {
  // Each row of the picture as its caption and bars: label, wholes, parts, parts marked,
  // negative.
  const rows = (picture) => picture?.map((row) => [row.caption, row.bars.map(
    ({ label, wholes, parts, marked, negative }) => [label, wholes, parts, marked, negative])]);
  const table = [
    { name: "proper fractions: their parts, the common parts, the sum",
      figures: "1 2 1 3 4 6 3 2 5",
      rows: [["Le frazioni", [["1/2", 1, 2, 1, false], ["1/3", 1, 3, 1, false]]],
             ["Frazioni equivalenti con denominatore 6",
              [["3/6", 1, 6, 3, false], ["2/6", 1, 6, 2, false]]],
             ["La somma", [["5/6", 1, 6, 5, false]]]] },
    { name: "improper and negative: wholes side by side, negative parts marked so",
      figures: "-7 3 5 2 4 6 -14 15 1",
      rows: [["Le frazioni", [["−7/3", 3, 3, 7, true], ["5/2", 3, 2, 5, false]]],
             ["Frazioni equivalenti con denominatore 6",
              [["−14/6", 3, 6, 14, true], ["15/6", 3, 6, 15, false]]],
             ["La somma", [["1/6", 1, 6, 1, false]]]] },
    { name: "equal denominators: not drawn twice", figures: "1 4 1 4 0 4 1 1 2",
      rows: [["Le frazioni", [["1/4", 1, 4, 1, false], ["1/4", 1, 4, 1, false]]],
             ["La somma", [["2/4", 1, 4, 2, false]]]] },
    { name: "a zero numerator: nothing marked", figures: "0 5 0 1 1 5 0 0 0",
      rows: [["Le frazioni", [["0/5", 1, 5, 0, false], ["0/1", 1, 1, 0, false]]],
             ["Frazioni equivalenti con denominatore 5",
              [["0/5", 1, 5, 0, false], ["0/5", 1, 5, 0, false]]],
             ["La somma", [["0/5", 1, 5, 0, false]]]] },
    { name: "a sum of more than 3 wholes", figures: "3 1 1 24 24 24 72 1 73", rows: null },
    { name: "24 parts and 3 wholes exactly", figures: "2 1 24 24 24 24 48 24 72",
      rows: [["Le frazioni", [["2/1", 2, 1, 2, false], ["24/24", 1, 24, 24, false]]],
             ["Frazioni equivalenti con denominatore 24",
              [["48/24", 2, 24, 48, false], ["24/24", 1, 24, 24, false]]],
             ["La somma", [["72/24", 3, 24, 72, false]]]] },
    { name: "more than 24 parts", figures: "1 5 1 7 29 35 7 5 12", rows: null },
    { name: "25 parts, one more than is drawn", figures: "1 5 1 25 1 25 5 1 6", rows: null },
    { name: "wholes of one part each", figures: "2 1 1 1 0 1 2 1 3",
      rows: [["Le frazioni", [["2/1", 2, 1, 2, false], ["1/1", 1, 1, 1, false]]],
             ["La somma", [["3/1", 3, 1, 3, false]]]] },
    { name: "a fraction of more than 3 wholes", figures: "7 2 1 3 4 6 21 2 23", rows: null },
    { name: "no sum", figures: "1 46341 1 46343 2147437305", rows: null },
  ];
  for (const row of table) {
    await t.test(row.name, () => {
      assert.deepEqual(rows(workingOf(outcome(row.figures)).picture) ?? null, row.rows);
    });
  }
});

test("each row of the picture has its caption: the fractions, the common denominator, the sum", async (t) => {
  const rows = [
    { name: "different denominators", figures: "1 2 1 3 4 6 3 2 5",
      captions: ["Le frazioni", "Frazioni equivalenti con denominatore 6", "La somma"] },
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
  const descriptions = (figures, row) => workingOf(outcome(figures)).picture[row].bars
    .map((bar) => bar.description);
  assert.deepEqual(descriptions("-7 3 1 2 4 6 -14 3 -11", 0),
                   ["3 barre, ciascuna divisa in 3 parti, 7 barrate, perché negative",
                    "una barra divisa in 2 parti, 1 colorata"]);
  assert.deepEqual(descriptions("-1 1 0 1 0 1 -1 0 -1", 0),
                   ["una barra intera, barrata, perché negativa",
                    "una barra intera, nessuna colorata"]);
  assert.deepEqual(descriptions("2 1 1 1 0 1 2 1 3", 0),
                   ["2 barre intere, colorate", "una barra intera, colorata"]);
});
