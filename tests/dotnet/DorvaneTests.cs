// SPDX-License-Identifier: MIT
// Tests of the .NET binding (bindings/dotnet/Dorvane.cs) against the built library: results bit
// for bit (exact cases, and products and element-wise operations against loops of their
// documented order), the pointer forms on slices of larger buffers (the same bits as the array
// forms, nothing written outside the slice), the binding against a call of `matrix` declared here
// on its own, one exception type per status, and the binding's own argument checks. Compiled with
// -define:DORVANE_SPAN (and the binding with it), the span forms too.
//
//   mcs -noconfig -sdk:4.7.2-api -unsafe -r:Dorvane.dll -out:tests.exe tests/dotnet/DorvaneTests.cs
//   mcs -unsafe -define:DORVANE_SPAN -out:span-tests.exe bindings/dotnet/Dorvane.cs tests/dotnet/DorvaneTests.cs
//   LD_LIBRARY_PATH=<directory of libdorvane.so> mono tests.exe
//
// Prints each failure and closes with "dotnet: N passed, N failed" (", span forms included" with
// DORVANE_SPAN); exits 1 on any failure.
using System;
using System.Runtime.InteropServices;
using Dorvane;

static unsafe class DorvaneTests
{
    static int passed, failed;

    // The same export, declared here independently of the binding (arrays marshal as pointers).
    [DllImport("dorvane", EntryPoint = "matrix", CallingConvention = CallingConvention.Cdecl)]
    static extern int Raw(int op, double[] a, uint aRows, uint aCols, double[] b, uint bRows, uint bCols,
                          double[] result, double[] result2, ref int swaps);

    static void Check(bool ok, string what)
    {
        if (ok) { passed++; return; }
        failed++;
        Console.WriteLine("FAILED: " + what);
    }

    static bool SameBits(double[] expected, double[] actual)
    {
        if (expected.Length != actual.Length) return false;
        for (int i = 0; i < expected.Length; i++)
            if (BitConverter.DoubleToInt64Bits(expected[i]) != BitConverter.DoubleToInt64Bits(actual[i])) return false;
        return true;
    }

    static string Show(double[] values)
    {
        string[] parts = new string[values.Length];
        for (int i = 0; i < values.Length; i++) parts[i] = values[i].ToString("R") + (BitConverter.DoubleToInt64Bits(values[i]) == long.MinValue ? "(-0)" : "");
        return "[" + string.Join(", ", parts) + "]";
    }

    static void Bits(double[] expected, double[] actual, string what)
    {
        bool same = SameBits(expected, actual);
        Check(same, what + (same ? "" : ": expected " + Show(expected) + ", got " + Show(actual)));
    }

    static void Throws<T>(Action action, string what) where T : Exception
    {
        try
        {
            action();
            Check(false, what + ": no exception, expected " + typeof(T).Name);
        }
        catch (Exception e)
        {
            Check(e.GetType() == typeof(T), what + ": " + e.GetType().Name + " (" + e.Message + "), expected " + typeof(T).Name);
        }
    }

    static void Succeeds(Action action, string what)
    {
        try
        {
            action();
            Check(true, what);
        }
        catch (Exception e)
        {
            Check(false, what + ": " + e.GetType().Name + " (" + e.Message + ")");
        }
    }

    // Reproducible values with rounding to do: splitmix64 bits scaled into [-4, 4).
    static ulong state = 20261212;
    static double[] Random(int count)
    {
        double[] values = new double[count];
        for (int i = 0; i < count; i++)
        {
            ulong z = (state += 0x9e3779b97f4a7c15UL);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9UL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebUL;
            z ^= z >> 31;
            values[i] = ((long)(z >> 11) - (1L << 52)) / (double)(1L << 50);
        }
        return values;
    }

    static double[] DiagonallyDominant(int n)
    {
        double[] m = Random(n * n);
        for (int i = 0; i < n; i++) m[i * n + i] += 8 * n;
        return m;
    }

    static readonly double Canary = BitConverter.Int64BitsToDouble(0x7ff4c0ffee15deadL);

    // A buffer with `before` canaries, the values, and `after` canaries.
    static double[] Padded(double[] values, int before, int after)
    {
        double[] buffer = new double[before + values.Length + after];
        for (int i = 0; i < buffer.Length; i++) buffer[i] = Canary;
        Array.Copy(values, 0, buffer, before, values.Length);
        return buffer;
    }

    static double[] Slice(double[] buffer, int start, int length)
    {
        double[] slice = new double[length];
        Array.Copy(buffer, start, slice, 0, length);
        return slice;
    }

    static bool CanariesIntact(double[] buffer, int start, int length)
    {
        for (int i = 0; i < buffer.Length; i++)
            if ((i < start || i >= start + length) && BitConverter.DoubleToInt64Bits(buffer[i]) != BitConverter.DoubleToInt64Bits(Canary))
                return false;
        return true;
    }

    static void ExactResults()
    {
        double[] a = { 1, 2, 3, 4 }, b = { 5, 6, 7, 8 };
        Bits(new double[] { 6, 8, 10, 12 }, Matrix.Add(a, b, 2, 2), "a + b");
        Bits(new double[] { -4, -4, -4, -4 }, Matrix.Subtract(a, b, 2, 2), "a - b");
        Bits(new double[] { 4, 4, 4, 4 }, Matrix.Subtract(b, a, 2, 2), "b - a");
        Bits(new double[] { 19, 22, 43, 50 }, Matrix.Multiply(a, 2, 2, b, 2, 2), "a * b");
        Bits(new double[] { 23, 34, 31, 46 }, Matrix.Multiply(b, 2, 2, a, 2, 2), "b * a");
        Bits(new double[] { -2, -2 }, Matrix.Multiply(new double[] { 1, 2, 3, 4, 5, 6 }, 2, 3, new double[] { 1, 0, -1 }, 3, 1), "2x3 * 3x1");
        Bits(new double[] { -0.5, 1, -1.5 }, Matrix.Scale(new double[] { 1, -2, 3 }, 1, 3, -0.5), "-0.5 * m");
        Bits(new double[] { 0.0 }, Matrix.Add(new double[] { 0.0 }, new double[] { -0.0 }, 1, 1), "0 + -0 is +0");
        Bits(new double[] { -0.0 }, Matrix.Subtract(new double[] { -0.0 }, new double[] { 0.0 }, 1, 1), "-0 - 0 is -0");
        Bits(new double[] { -0.0, -2 }, Matrix.Scale(new double[] { -0.0, -1 }, 1, 2, 2), "2 * [-0, -1]");
        Bits(new double[] { 0, 3, 6, 1, 4, 7, 2, 5, 8 }, Matrix.Transpose(new double[] { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, 3, 3), "transpose");
        Bits(new double[] { 0.5, 0, 0, 0.25 }, Matrix.Inverse(new double[] { 2, 0, 0, 4 }, 2, 2), "inverse of diag(2, 4)");
        Bits(new double[] { 0, 0.25, 0.5, 0 }, Matrix.Inverse(new double[] { 0, 2, 4, 0 }, 2, 2), "inverse with an exchange");
        Bits(new double[0], Matrix.Inverse(new double[0], 0, 0), "inverse of 0x0");
        Bits(new double[] { 2, 1, 2, 3 }, Matrix.Factorize(new double[] { 2, 1, 4, 5 }, 2, 2), "packed L\\U");
        Check(Matrix.Determinant(new double[] { 0, 2, 3, 0 }, 2, 2) == -6.0, "determinant with one exchange is -6");
        Check(Matrix.Determinant(new double[] { 2, 0, 0, 3 }, 2, 2) == 6.0, "determinant of diag(2, 3) is 6");

        // Column 0 brings up row 1 (|-2| is the first of the largest), column 1 then exchanges
        // rows 1 and 2; the identity as companion records the permutation.
        RowsResult pivoted = Matrix.Pivot(new double[] { 1, 5, 0, -2, 0, 1, 2, 7, 3 }, 3, 3, new double[] { 1, 0, 0, 0, 1, 0, 0, 0, 1 }, 3, 3);
        Bits(new double[] { -2, 0, 1, 2, 7, 3, 1, 5, 0 }, pivoted.Matrix, "pivoted rows");
        Bits(new double[] { 0, 1, 0, 0, 0, 1, 1, 0, 0 }, pivoted.Companion, "pivoted companion");
        Check(pivoted.Swaps == 2, "pivoting counts 2 exchanges, got " + pivoted.Swaps);
        RowsResult alone = Matrix.Pivot(new double[] { 1, 2, 3, 4 }, 2, 2);
        Bits(new double[] { 3, 4, 1, 2 }, alone.Matrix, "pivot without companion");
        Check(alone.Companion == null && alone.Swaps == 1, "pivot without companion: no companion, one exchange");
        RowsResult narrow = Matrix.Pivot(new double[] { 1, 2, 3, 4 }, 2, 2, new double[0], 2, 0);
        Check(narrow.Companion != null && narrow.Companion.Length == 0 && narrow.Swaps == 1, "pivot with a companion without columns");

        // [[1, 2], [4, 6]]: exchange, factor -(1/4), row 1 becomes [1 + 4 * -0.25, 2 + 6 * -0.25].
        RowsResult triangular = Matrix.Triangularize(new double[] { 1, 2, 4, 6 }, 2, 2, new double[] { 10, 20 }, 2, 1);
        Bits(new double[] { 4, 6, 0, 0.5 }, triangular.Matrix, "triangular form");
        Bits(new double[] { 20, 5 }, triangular.Companion, "companion after elimination");
        Check(triangular.Swaps == 1, "elimination counts one exchange");

        QrResult qr = Matrix.Householder(new double[] { 1, 0, 0, 1 }, 2, 2);
        Bits(new double[] { -1, 0, 0, -1 }, qr.Q, "Q of the identity");
        Bits(new double[] { -1, 0, 0, -1 }, qr.R, "R of the identity");
        QrResult empty = Matrix.Householder(new double[0], 2, 0);
        Bits(new double[] { 1, 0, 0, 1 }, empty.Q, "Q without columns is the identity");
        Check(empty.R.Length == 0, "R without columns is empty");
    }

    // Products and element-wise operations against loops of their documented order: every product
    // rounded, sums from +0.0 in ascending k, no fused multiply-add.
    static void AgainstLoops()
    {
        int m = 7, n = 5, p = 6;
        double[] a = Random(m * n), b = Random(n * p), c = Random(m * n);
        double[] product = new double[m * p];
        for (int i = 0; i < m; i++)
            for (int j = 0; j < p; j++)
            {
                double sum = 0.0;
                for (int k = 0; k < n; k++) sum += a[i * n + k] * b[k * p + j];
                product[i * p + j] = sum;
            }
        Bits(product, Matrix.Multiply(a, m, n, b, n, p), "7x5 * 5x6 against the loop");
        double[] sums = new double[m * n], differences = new double[m * n], scaled = new double[m * n], transposed = new double[n * n];
        for (int i = 0; i < m * n; i++) { sums[i] = a[i] + c[i]; differences[i] = a[i] - c[i]; scaled[i] = a[i] * 1.0625e-3; }
        Bits(sums, Matrix.Add(a, c, m, n), "sum against the loop");
        Bits(differences, Matrix.Subtract(a, c, m, n), "difference against the loop");
        Bits(scaled, Matrix.Scale(a, m, n, 1.0625e-3), "scaling against the loop");
        double[] square = Random(n * n);
        for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) transposed[j * n + i] = square[i * n + j];
        Bits(transposed, Matrix.Transpose(square, n, n), "transpose against the loop");
    }

    // The binding's array forms against the export declared in this file.
    static void AgainstRawCall()
    {
        const int n = 6;
        double[] m = Random(n * n), companion = Random(n * 2), dominant = DiagonallyDominant(n), tall = Random(9 * 4);
        foreach (char op in new[] { 'v', 't' })
        {
            double[] result = new double[n * n], result2 = new double[n * 2];
            int swaps = -1;
            int status = Raw(op, m, n, n, companion, n, 2, result, result2, ref swaps);
            RowsResult rows = op == 'v' ? Matrix.Pivot(m, n, n, companion, n, 2) : Matrix.Triangularize(m, n, n, companion, n, 2);
            Check(status == 0 && swaps == rows.Swaps, op + ": status and exchanges as from the raw call");
            Bits(result, rows.Matrix, op + ": matrix as from the raw call");
            Bits(result2, rows.Companion, op + ": companion as from the raw call");
        }
        int none = 0;
        double[] inverse = new double[n * n], packed = new double[n * n], det = new double[1], q = new double[81], r = new double[36];
        Check(Raw('i', m, n, n, null, 0, 0, inverse, null, ref none) == 0, "raw inverse");
        Bits(inverse, Matrix.Inverse(m, n, n), "inverse as from the raw call");
        Check(Raw('d', m, n, n, null, 0, 0, det, null, ref none) == 0, "raw determinant");
        Bits(det, new[] { Matrix.Determinant(m, n, n) }, "determinant as from the raw call");
        Check(Raw('f', dominant, n, n, null, 0, 0, packed, null, ref none) == 0, "raw factorization");
        Bits(packed, Matrix.Factorize(dominant, n, n), "factorization as from the raw call");
        Check(Raw('h', tall, 9, 4, null, 0, 0, q, r, ref none) == 0, "raw Householder");
        QrResult qr = Matrix.Householder(tall, 9, 4);
        Bits(q, qr.Q, "Q as from the raw call");
        Bits(r, qr.R, "R as from the raw call");
        Check(Raw('?', m, n, n, m, n, n, inverse, null, ref none) == (int)Status.UnknownOperation && none == 0,
              "the raw call of '?' returns MATRIX_UNKNOWN_OPERATION and zeroes the counter");
    }

    // Every pointer form on slices of larger buffers: the bits of the array form, and nothing
    // written outside the output's slice.
    static void PointerForms()
    {
        const int n = 5, before = 3, after = 2;
        double[] a = Random(n * n), b = Random(n * n), companion = Random(n * 3), dominant = DiagonallyDominant(n);
        double[] pa = Padded(a, before, after), pb = Padded(b, 1, 4), pc = Padded(companion, 2, 2), pd = Padded(dominant, 4, 1);

        Func<int, double[]> output = size => Padded(new double[size], before, after);
        Action<string, double[], double[], int> same = (what, expected, buffer, size) =>
        {
            Bits(expected, Slice(buffer, before, size), what + " (pointer) as the array form");
            Check(CanariesIntact(buffer, before, size), what + " (pointer): nothing written outside the slice");
        };

        double[] add = output(n * n), subtract = output(n * n), scale = output(n * n), multiply = output(n * n), transpose = output(n * n),
                 inverse = output(n * n), factorize = output(n * n), rows = output(n * n), rows2 = output(n * 3), alone = output(n * n);
        double det;
        int swaps, aloneSwaps;
        fixed (double* fa = pa, fb = pb, fc = pc, fd = pd)
        {
            double* sa = fa + before, sb = fb + 1, sc = fc + 2, sd = fd + 4;
            fixed (double* o = add) Matrix.Add(sa, n * n, sb, n * n, n, n, o + before, n * n);
            fixed (double* o = subtract) Matrix.Subtract(sa, n * n, sb, n * n, n, n, o + before, n * n);
            fixed (double* o = scale) Matrix.Scale(sa, n * n, n, n, -3.75, o + before, n * n);
            fixed (double* o = multiply) Matrix.Multiply(sa, n * n, n, n, sb, n * n, n, n, o + before, n * n);
            fixed (double* o = transpose) Matrix.Transpose(sa, n * n, n, n, o + before, n * n);
            fixed (double* o = inverse) Matrix.Inverse(sa, n * n, n, n, o + before, n * n);
            fixed (double* o = factorize) Matrix.Factorize(sd, n * n, n, n, o + before, n * n);
            det = Matrix.Determinant(sa, n * n, n, n);
            fixed (double* o = rows, o2 = rows2)
                swaps = Matrix.Triangularize(sa, n * n, n, n, o + before, n * n, sc, n * 3, n, 3, o2 + before, n * 3);
            fixed (double* o = alone) aloneSwaps = Matrix.Triangularize(sa, n * n, n, n, o + before, n * n);
        }
        same("add", Matrix.Add(a, b, n, n), add, n * n);
        same("subtract", Matrix.Subtract(a, b, n, n), subtract, n * n);
        same("scale", Matrix.Scale(a, n, n, -3.75), scale, n * n);
        same("multiply", Matrix.Multiply(a, n, n, b, n, n), multiply, n * n);
        same("transpose", Matrix.Transpose(a, n, n), transpose, n * n);
        same("inverse", Matrix.Inverse(a, n, n), inverse, n * n);
        same("factorize", Matrix.Factorize(dominant, n, n), factorize, n * n);
        Check(BitConverter.DoubleToInt64Bits(det) == BitConverter.DoubleToInt64Bits(Matrix.Determinant(a, n, n)),
              "determinant (pointer) as the array form");
        RowsResult eliminated = Matrix.Triangularize(a, n, n, companion, n, 3);
        same("t matrix", eliminated.Matrix, rows, n * n);
        same("t companion", eliminated.Companion, rows2, n * 3);
        same("t without companion", eliminated.Matrix, alone, n * n);
        Check(swaps == eliminated.Swaps && aloneSwaps == eliminated.Swaps, "t (pointer): exchanges as the array form");

        // Pivoting with a companion, into the operands' own memory (stackalloc), and Householder.
        RowsResult pivoted = Matrix.Pivot(a, n, n, companion, n, 3);
        double* stackRows = stackalloc double[n * n];
        double* stackCompanion = stackalloc double[n * 3];
        int pivotSwaps;
        fixed (double* fa = a, fc = companion) pivotSwaps = Matrix.Pivot(fa, n * n, n, n, stackRows, n * n, fc, n * 3, n, 3, stackCompanion, n * 3);
        double[] copied = new double[n * n], copied2 = new double[n * 3];
        for (int i = 0; i < n * n; i++) copied[i] = stackRows[i];
        for (int i = 0; i < n * 3; i++) copied2[i] = stackCompanion[i];
        Bits(pivoted.Matrix, copied, "v (pointer, stackalloc) as the array form");
        Bits(pivoted.Companion, copied2, "v companion (pointer, stackalloc) as the array form");
        Check(pivotSwaps == pivoted.Swaps, "v (pointer): exchanges as the array form");

        double[] tall = Random(7 * 3), ptall = Padded(tall, before, after);
        QrResult qr = Matrix.Householder(tall, 7, 3);
        double[] q = output(49), r = output(21);
        fixed (double* ft = ptall, fq = q, fr = r) Matrix.Householder(ft + before, 21, 7, 3, fq + before, 49, fr + before, 21);
        same("Householder Q", qr.Q, q, 49);
        same("Householder R", qr.R, r, 21);

        // In place, where the library allows it: the result over its operand.
        double[] inPlace = (double[])a.Clone();
        fixed (double* p = inPlace) Matrix.Inverse(p, n * n, n, n, p, n * n);
        Bits(Matrix.Inverse(a, n, n), inPlace, "inverse in place (pointer)");
        inPlace = (double[])a.Clone();
        fixed (double* p = inPlace) Matrix.Transpose(p, n * n, n, n, p, n * n);
        Bits(Matrix.Transpose(a, n, n), inPlace, "transpose in place (pointer)");

        // Matrices without elements: a null pointer will do, and the call still happens.
        Succeeds(() => Matrix.Inverse(null, 0, 0, 0, null, 0), "inverse of 0x0 with null pointers");
        // A companion without columns as null pointers is still a companion: the library checks its rows.
        double[] two = { 1, 2, 3, 4 }, twoResult = new double[4];
        fixed (double* p = two, o = twoResult)
            Check(Matrix.Pivot(p, 4, 2, 2, o, 4, null, 0, 2, 0, null, 0) == 1 && twoResult[0] == 3,
                  "pivot of 2x2 with a companion of 2 rows without columns, both null pointers");
        Throws<ShapeMismatchException>(() => { fixed (double* p = two, o = twoResult) Matrix.Pivot(p, 4, 2, 2, o, 4, null, 0, 3, 0, null, 0); },
                                        "pivot of 2x2 with a companion of 3 rows without columns, both null pointers");
    }

#if DORVANE_SPAN
    // Every Span form on slices of larger buffers: the bits of the array form, and nothing written
    // outside the output's slice.
    static void SpanForms()
    {
        const int n = 5, before = 3, after = 2;
        double[] a = Random(n * n), b = Random(n * n), companion = Random(n * 3), dominant = DiagonallyDominant(n);
        double[] pa = Padded(a, before, after), pb = Padded(b, 1, 4), pc = Padded(companion, 2, 2), pd = Padded(dominant, 4, 1);
        ReadOnlySpan<double> sa = new ReadOnlySpan<double>(pa, before, n * n), sb = new ReadOnlySpan<double>(pb, 1, n * n);
        ReadOnlySpan<double> sc = new ReadOnlySpan<double>(pc, 2, n * 3), sd = new ReadOnlySpan<double>(pd, 4, n * n);

        Func<int, double[]> output = size => Padded(new double[size], before, after);
        Action<string, double[], double[], int> same = (what, expected, buffer, size) =>
        {
            Bits(expected, Slice(buffer, before, size), what + " (span) as the array form");
            Check(CanariesIntact(buffer, before, size), what + " (span): nothing written outside the slice");
        };

        double[] o = output(n * n);
        Matrix.Add(sa, sb, n, n, new Span<double>(o, before, n * n));
        same("add", Matrix.Add(a, b, n, n), o, n * n);
        o = output(n * n);
        Matrix.Subtract(sa, sb, n, n, new Span<double>(o, before, n * n));
        same("subtract", Matrix.Subtract(a, b, n, n), o, n * n);
        o = output(n * n);
        Matrix.Scale(sa, n, n, -3.75, new Span<double>(o, before, n * n));
        same("scale", Matrix.Scale(a, n, n, -3.75), o, n * n);
        o = output(n * n);
        Matrix.Multiply(sa, n, n, sb, n, n, new Span<double>(o, before, n * n));
        same("multiply", Matrix.Multiply(a, n, n, b, n, n), o, n * n);
        o = output(n * n);
        Matrix.Transpose(sa, n, n, new Span<double>(o, before, n * n));
        same("transpose", Matrix.Transpose(a, n, n), o, n * n);
        o = output(n * n);
        Matrix.Inverse(sa, n, n, new Span<double>(o, before, n * n));
        same("inverse", Matrix.Inverse(a, n, n), o, n * n);
        o = output(n * n);
        Matrix.Factorize(sd, n, n, new Span<double>(o, before, n * n));
        same("factorize", Matrix.Factorize(dominant, n, n), o, n * n);
        Check(BitConverter.DoubleToInt64Bits(Matrix.Determinant(sa, n, n)) == BitConverter.DoubleToInt64Bits(Matrix.Determinant(a, n, n)),
              "determinant (span) as the array form");

        foreach (char op in new[] { 'v', 't' })
        {
            RowsResult expected = op == 'v' ? Matrix.Pivot(a, n, n, companion, n, 3) : Matrix.Triangularize(a, n, n, companion, n, 3);
            double[] rows = output(n * n), rows2 = output(n * 3);
            int swaps = op == 'v'
                ? Matrix.Pivot(sa, n, n, new Span<double>(rows, before, n * n), sc, n, 3, new Span<double>(rows2, before, n * 3))
                : Matrix.Triangularize(sa, n, n, new Span<double>(rows, before, n * n), sc, n, 3, new Span<double>(rows2, before, n * 3));
            same(op + " matrix", expected.Matrix, rows, n * n);
            same(op + " companion", expected.Companion, rows2, n * 3);
            Check(swaps == expected.Swaps, op + " (span): exchanges as the array form");
            double[] alone = output(n * n);
            int aloneSwaps = op == 'v' ? Matrix.Pivot(sa, n, n, new Span<double>(alone, before, n * n))
                                       : Matrix.Triangularize(sa, n, n, new Span<double>(alone, before, n * n));
            same(op + " without companion", expected.Matrix, alone, n * n);
            Check(aloneSwaps == expected.Swaps, op + " without companion: exchanges as with one");
        }

        double[] tall = Random(7 * 3), ptall = Padded(tall, before, after);
        QrResult qr = Matrix.Householder(tall, 7, 3);
        double[] q = output(49), r = output(21);
        Matrix.Householder(new ReadOnlySpan<double>(ptall, before, 21), 7, 3, new Span<double>(q, before, 49), new Span<double>(r, before, 21));
        same("Householder Q", qr.Q, q, 49);
        same("Householder R", qr.R, r, 21);

        // In place, where the library allows it: the result over its operand.
        double[] inPlace = (double[])a.Clone();
        Matrix.Inverse(inPlace, n, n, inPlace);
        Bits(Matrix.Inverse(a, n, n), inPlace, "inverse in place (span)");
        inPlace = (double[])a.Clone();
        Matrix.Transpose(inPlace, n, n, inPlace);
        Bits(Matrix.Transpose(a, n, n), inPlace, "transpose in place (span)");
    }

    static void SpanChecks()
    {
        // A refused call writes nothing.
        double[] refused = Padded(new double[0], 10, 0);
        Throws<ShapeMismatchException>(() => Matrix.Multiply(new double[6], 2, 3, new double[6], 2, 3, new Span<double>(refused, 2, 6)),
                                        "2x3 * 2x3 into a span");
        Check(CanariesIntact(refused, 0, 0), "a refused product writes nothing (span)");
        double[] result = Padded(new double[0], 4, 0);
        Throws<ArgumentException>(() => Matrix.Add(new double[3], new double[4], 2, 2, new Span<double>(result)), "an input span too short");
        Throws<ArgumentException>(() => Matrix.Add(new double[4], new double[4], 2, 2, new Span<double>(result, 0, 3)), "an output span too short");
        Throws<ArgumentException>(() => Matrix.Householder(new double[6], 3, 2, new double[8], new double[6]), "a Q span too short");
        Check(CanariesIntact(result, 0, 0), "nothing written when the binding refuses a span");
        Succeeds(() => Matrix.Inverse(default(ReadOnlySpan<double>), 0, 0, default(Span<double>)), "inverse of 0x0 with empty spans");
    }
#endif

    static void StatusesAndExceptions()
    {
        Throws<ZeroDivisorException>(() => Matrix.Inverse(new double[] { 1, 2, 2, 4 }, 2, 2), "inverse of a singular matrix");
        Throws<ZeroDivisorException>(() => Matrix.Factorize(new double[] { 1, 2, 3, 2, 4, 5, 1, 1, 1 }, 3, 3), "factorization with a zero pivot");
        Throws<ZeroLeadingException>(() => Matrix.Factorize(new double[] { 0, 1, 1, 0 }, 2, 2), "factorization with a zero leading element");
        Throws<ShapeMismatchException>(() => Matrix.Multiply(new double[6], 2, 3, new double[6], 2, 3), "2x3 * 2x3");
        Throws<ShapeMismatchException>(() => Matrix.Transpose(new double[6], 2, 3), "transpose of 2x3");
        Throws<ShapeMismatchException>(() => Matrix.Determinant(new double[6], 2, 3), "determinant of 2x3");
        Throws<ShapeMismatchException>(() => Matrix.Householder(new double[6], 2, 3), "Householder of 2x3");
        Throws<ShapeMismatchException>(() => Matrix.Pivot(new double[] { 1, 0, 0, 1 }, 2, 2, new double[3], 3, 1), "companion of 3 rows for 2x2");
        Throws<BadArgumentException>(() => Matrix.Determinant(new double[0], 0, 0), "determinant of 0x0");
        Throws<BadArgumentException>(() => Matrix.Add(new double[0], new double[0], 0, 2), "sum of 0x2");
        Throws<BadArgumentException>(() => Matrix.Factorize(new double[0], 0, 0), "factorization of 0x0");

        try
        {
            Matrix.Inverse(new double[] { 1, 2, 2, 4 }, 2, 2);
        }
        catch (MatrixException e)
        {
            Check(e.Status == Status.ZeroDivisor && e.Operation == 'i', "the exception carries the status and the operation");
            Check(e.Message == "MATRIX_ZERO_DIVISOR (2) from 'i': a diagonal element to divide by is exactly zero", "message: " + e.Message);
        }

        // Every status maps to its own type; a code that is no status to the base type.
        object[][] table = {
            new object[] { 2, typeof(ZeroDivisorException) }, new object[] { 4, typeof(ZeroLeadingException) },
            new object[] { 8, typeof(ShapeMismatchException) }, new object[] { 12, typeof(BadArgumentException) },
            new object[] { 16, typeof(UnknownOperationException) }, new object[] { 24, typeof(NoMemoryException) },
            new object[] { 5, typeof(MatrixException) },
        };
        foreach (object[] row in table)
        {
            MatrixException e = MatrixException.FromStatus((int)row[0], '?');
            Check(e != null && e.GetType() == (Type)row[1] && (int)e.Status == (int)row[0] && e.Message.Contains("(" + row[0] + ")"),
                  "status " + row[0] + " gives " + ((Type)row[1]).Name);
        }
        Check(MatrixException.FromStatus(0, '+') == null, "MATRIX_OK gives no exception");

        // A refused call writes nothing.
        double[] result = Padded(new double[0], 10, 0);
        Throws<ShapeMismatchException>(() => { fixed (double* p = result) Matrix.Multiply(p, 6, 2, 3, p, 6, 2, 3, p + 2, 6); },
                                        "2x3 * 2x3 into a buffer");
        Check(CanariesIntact(result, 0, 0), "a refused product writes nothing");
    }

    static void ArgumentChecks()
    {
        double[] result = Padded(new double[0], 4, 0), input = new double[4];
        Throws<ArgumentException>(() => { fixed (double* p = input, o = result) Matrix.Add(p, 3, p, 4, 2, 2, o, 4); }, "an input buffer too short");
        Throws<ArgumentException>(() => { fixed (double* p = input, o = result) Matrix.Add(p, 4, p, 4, 2, 2, o, 3); }, "an output buffer too short");
        Throws<ArgumentException>(() => { fixed (double* p = input, o = result) Matrix.Householder(p, 4, 2, 2, o, 3, o, 4); }, "a Q buffer too short");
        Throws<ArgumentOutOfRangeException>(() => { fixed (double* p = input, o = result) Matrix.Inverse(p, -4, 2, 2, o, 4); }, "a negative length");
        Throws<ArgumentNullException>(() => { fixed (double* o = result) Matrix.Inverse(null, 4, 2, 2, o, 4); }, "a null pointer for a 2x2 matrix");
        Throws<ArgumentNullException>(() => Matrix.Determinant((double*)null, 1, 1, 1), "a null pointer for a 1x1 matrix");
        Check(CanariesIntact(result, 0, 0), "nothing written when the binding refuses");
        Throws<ArgumentException>(() => Matrix.Add(new double[5], new double[4], 2, 2), "an array longer than its matrix");
        Throws<ArgumentOutOfRangeException>(() => Matrix.Transpose(new double[4], -2, -2), "negative dimensions");
        Throws<ArgumentNullException>(() => Matrix.Inverse(null, 2, 2), "a null array");
        Throws<ArgumentNullException>(() => Matrix.Pivot(new double[4], 2, 2, null, 2, 1), "a null companion array");
    }

    static int Main()
    {
        Action[] sections = { ExactResults, AgainstLoops, AgainstRawCall, PointerForms, StatusesAndExceptions, ArgumentChecks,
#if DORVANE_SPAN
                              SpanForms, SpanChecks,
#endif
                            };
        foreach (Action section in sections)
        {
            try
            {
                section();
            }
            catch (Exception e)  // counted as a failure; the other sections still run
            {
                Check(false, section.Method.Name + " stopped by an unexpected " + e);
            }
        }
#if DORVANE_SPAN
        Console.WriteLine("dotnet: {0} passed, {1} failed, span forms included", passed, failed);
#else
        Console.WriteLine("dotnet: {0} passed, {1} failed", passed, failed);
#endif
        return failed == 0 ? 0 : 1;
    }
}
