// SPDX-License-Identifier: MIT
// The same with spans: bindings/dotnet/Dorvane.cs in a project that defines DORVANE_SPAN
// (<DefineConstants>DORVANE_SPAN</DefineConstants>, <AllowUnsafeBlocks>true</AllowUnsafeBlocks>).
using System;
using Dorvane;

static class Example
{
    static void Main()
    {
        double[] a = { 4, 7,
                       2, 6 };
        Console.WriteLine("det = {0:R}", Matrix.Determinant(a, 2, 2));
        Span<double> buffer = new double[8];            // any memory of yours, as spans
        Span<double> inverse = buffer.Slice(0, 4), product = buffer.Slice(4, 4);
        Matrix.Inverse(a, 2, 2, inverse);
        Matrix.Multiply(a, 2, 2, inverse, 2, 2, product);
        Console.WriteLine("a * inverse = [{0:R} {1:R}; {2:R} {3:R}]", product[0], product[1], product[2], product[3]);
        try
        {
            Matrix.Inverse(new double[] { 1, 2, 2, 4 }, 2, 2, inverse);
        }
        catch (ZeroDivisorException e)
        {
            Console.WriteLine(e.Message);
        }
    }
}
